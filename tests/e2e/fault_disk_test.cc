// End-to-end: the disk fills while the reply packet or the response list is
// written. The run must end through the fatal exit, never with exit code 0
// and a truncated packet on the response list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 60;
constexpr std::size_t kFreeBytes = 4096;

// A small tmpfs mounted at a directory of the scratch tree and filled up
// to kFreeBytes; only root can mount it.
class SmallDisk {
 public:
  SmallDisk(const Scratch& s, const std::string& relative) : path_(s.path(relative)) {
    s.make_dir(relative);
    if (geteuid() != 0) return;
    if (mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") != 0) return;
    mounted_ = true;
    struct statvfs info {};
    if (statvfs(path_.c_str(), &info) != 0) return;
    std::size_t available = info.f_bavail * info.f_bsize;
    s.write(relative + "/FILLER", std::string(available - kFreeBytes, 'f'));
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

std::string file_name(int number) {
  std::string text = std::to_string(number);
  return "F" + std::string(4 - text.size(), '0') + text + ".ZIP";
}

// A system that sends kFiles files of a deep area for "*.ZIP", each with a
// long description, so that packet and response list grow by a few hundred
// bytes per file.
void write_system(const Scratch& s, const std::string& pktpath,
                  const std::string& responselist, const std::string& header) {
  const std::string area = "AREA_WITH_A_LONG_NAME/SUB_DIRECTORY_OF_IT/";
  test_system::MinimalSystem system;
  system.files.packets = pktpath;
  system.config = "KLIMITFILES * 1000\r\nKLIMITKILOBYTE * 100000\r\nKLIMITMINUTEN * 1000\r\n";
  system.header_text = header;
  system.footer_text = "ENDE @ESFILES\r\n";
  system.empty_index_set = false;
  test_system::write_system(s, system);
  test_system::Caller caller;
  caller.response_list = responselist;
  s.write("call.srf", test_system::session_text(caller));
  s.write("call.req", "*.ZIP\r\n");
  std::string path_text = area;
  for (char& c : path_text) c = c == '/' ? '\\' : c;
  std::vector<test_system::Entry> entries;
  for (int number = 1; number <= kFiles; ++number) {
    entries.push_back({file_name(number), 1, std::string(200, 'd')});
    s.write(area + file_name(number), "data");
  }
  test_system::write_index_set(s, "HD", {{path_text, "", 1}}, entries);
}

// What every disk-full case ends with: the file's error, the fatal exit.
void expect_fatal_report(const Scratch& s, const ProgramResult& r,
                         const std::string& console_part, const std::string& log_part) {
  EXPECT_EQ(r.exit_code, 15) << r.out;
  EXPECT_NE(r.out.find(console_part), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Anzahl der geschlossenen Files = "), std::string::npos) << r.out;
  std::string log = mask_log_times(s.read("VARNEK.LOG"));
  EXPECT_NE(log.find(log_part), std::string::npos) << log;
  EXPECT_NE(log.find("+ DD.MM.YY HH:MM:SS - Varnek V1.02b Gamma Fehlerhaft beendet\r\n\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Gamma End"), std::string::npos) << log;
}

TEST(FaultDiskE2E, PacketDirectoryFullWhileTheHeaderTemplateIsCopied) {
  Scratch s;
  SmallDisk disk(s, "DISK");
  // 64 KiB of template: more than the small disk or the file size limit.
  std::string header;
  for (int line = 0; line < 1024; ++line) header += std::string(62, 'h') + "\r\n";
  write_system(s, disk.mounted() ? "DISK" : "PKT", "call.rsp", header);
  ProgramResult r;
  if (disk.mounted()) {
    r = s.varnek({"call.srf", "1"});
  } else {
    // Without root: no file of the run may grow beyond 16 KiB.
    s.make_dir("PKT");
    r = s.run("prlimit", {"--fsize=16384", varnek_path(), "call.srf", "1"});
  }
  expect_fatal_report(s, r, "\nErr: 5. Ich kann die Datei ", "Datei-Fehler-Nr:  5\r\n");
  // The packet was never complete, so it was never listed.
  EXPECT_FALSE(s.exists("call.rsp") && s.read("call.rsp").find(".pkt") != std::string::npos)
      << s.read("call.rsp");
}

TEST(FaultDiskE2E, PacketDirectoryFullWhileTheReportRowsAreAdded) {
  Scratch s;
  SmallDisk disk(s, "DISK");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  write_system(s, "DISK", "call.rsp", "KOPF\r\n");
  ProgramResult r = s.varnek({"call.srf", "1"});
  expect_fatal_report(s, r, "\nErr: 5. Ich kann die Datei ", "Datei-Fehler-Nr:  5\r\n");
}

TEST(FaultDiskE2E, ResponseListFullWhileTheSentFilesAreListed) {
  Scratch s;
  SmallDisk disk(s, "DISK");
  if (!disk.mounted()) GTEST_SKIP() << "needs root to mount a small file system";
  s.make_dir("PKT");
  write_system(s, "PKT", "DISK/call.rsp", "KOPF\r\n");
  ProgramResult r = s.varnek({"call.srf", "1"});
  expect_fatal_report(s, r, "\nErr:     Responselist DISK/call.rsp nicht geschrieben !\n",
                      "(Can't open Responselist) DISK/call.rsp\r\n");
}

}  // namespace
