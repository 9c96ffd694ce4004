// End-to-end: caller input stays data (no shell, no path of the caller's,
// no password in the log or on the console).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;

using test_system::Area;

struct Entry {
  std::string name;
  int32_t area;
};

// Writes an index set (HD or CD) of the areas and entries, each entry
// with the same description.
void write_set(const Scratch& s, const std::string& set, const std::vector<Area>& areas,
               const std::vector<Entry>& entries) {
  std::vector<test_system::Entry> described;
  for (const Entry& entry : entries) described.push_back({entry.name, entry.area, "Beschreibung"});
  test_system::write_index_set(s, set, areas, described);
}

void write_system(const Scratch& s, const std::string& aka, const std::string& extra,
                  const std::vector<std::string>& requests) {
  test_system::MinimalSystem system;
  system.config =
      "TEMPDIR TMP\r\nCDMAININDEX CD.IDX\r\nCDMAINPATHINDEX CD.PTH\r\n"
      "CDMAINDESCINDEX CD.DSC\r\nTEXTFILENOTFOUND Nicht gefunden\r\n"
      "TEXTPWERROR Falsches Passwort\r\n" + extra;
  system.empty_index_set = false;
  test_system::write_system(s, system);
  s.make_dir("TMP");
  test_system::Caller caller;
  caller.aka = aka;
  s.write("call.srf", test_system::session_text(caller));
  std::string list;
  for (const std::string& line : requests) list += line + "\r\n";
  s.write("call.req", list);
}

std::vector<std::string> lines_of(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::string line : split_lines(bytes)) {
    // Takes off a single CR, so the script's LF output and the CR LF response list can be compared
    // the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Every file below the scratch directory, relative.
std::vector<std::string> all_files(const Scratch& s) {
  std::vector<std::string> names;
  // The iterator descends into subdirectories and yields the directories themselves too, so a
  // stray directory would be noticed like a stray file.
  for (const auto& entry : fs::recursive_directory_iterator(s.dir())) {
    names.push_back(fs::relative(entry.path(), s.dir()).string());
  }
  return names;
}

// Watches directories for files being opened; names() lists what was.
class OpenWatch {
 public:
  // Nonblocking, so that read() fails instead of waiting once the queue is drained; names() relies
  // on this to end its loop.
  OpenWatch() : fd_(inotify_init1(IN_NONBLOCK)) {}
  ~OpenWatch() { close(fd_); }
  // Reports opens directly in dir, not in its subdirectories, and only those after this call.
  void watch(const std::string& dir) { inotify_add_watch(fd_, dir.c_str(), IN_OPEN); }
  // Reading removes the events from the queue, so a second call would return only what was opened
  // since the first.
  std::vector<std::string> names() const {
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* at = buffer; at < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(at);
        if (event->len > 0) opened.emplace_back(event->name);
        // Events vary in length: a fixed header, then len bytes holding the NUL-padded name.
        // Stepping by the header alone would land inside the name.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return opened;
  }

 private:
  int fd_;
};

TEST(SecurityE2E, ShellMetacharactersInAddressAndNamesRunNothing) {
  Scratch s;
  // Each of these would leave a file named PWNED... behind if a shell saw it.
  const std::string aka = "2:240/5;>PWNED1 `>PWNED2` $(>PWNED3)|>PWNED4&";
  write_system(s, aka, "SERVICE INFO SVC.SH\r\n",
               {"INFO", "A;B&C.ZIP", "X>PWNED5.ZIP", "$(>PWNED6).ZIP", "`>PWNED7`"});
  s.write("svc.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n");
  fs::permissions(s.path("svc.sh"), fs::perms::owner_all);
  write_set(s, "HD", {}, {});
  write_set(s, "CD", {{"CDAREA\\", ""}},
            {{"A;B&C.ZIP", 1}, {"X>PWNED5.ZIP", 1}, {"$(>PWNED6).ZIP", 1}});
  s.write("CDAREA/A;B&C.ZIP", "first");
  s.write("CDAREA/X>PWNED5.ZIP", "second");
  s.write("CDAREA/$(>PWNED6).ZIP", "third");

  ProgramResult r = s.varnek({"call.srf", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string root = fs::canonical(s.dir()).string() + "/";
  // The service program got the address as one argument, unchanged.
  EXPECT_EQ(lines_of(s.read("ARGS.TXT")),
            (std::vector<std::string>{aka, "1", root + "call.rsp"}));
  // The staging copies are plain copies under the names as indexed, in the
  // call's own directory below TMP/1.
  std::vector<std::string> staging = s.list("TMP/1");
  ASSERT_EQ(staging.size(), 1u);
  const std::string call_dir = "TMP/1/" + staging[0] + "/";
  EXPECT_EQ(s.read(call_dir + "A;B&C.ZIP"), "first");
  EXPECT_EQ(s.read(call_dir + "X>PWNED5.ZIP"), "second");
  EXPECT_EQ(s.read(call_dir + "$(>PWNED6).ZIP"), "third");
  std::vector<std::string> listed = lines_of(s.read("call.rsp"));
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[1], "^" + root + call_dir + "A;B&C.ZIP");
  EXPECT_EQ(listed[2], "^" + root + call_dir + "X>PWNED5.ZIP");
  EXPECT_EQ(listed[3], "^" + root + call_dir + "$(>PWNED6).ZIP");
  for (const std::string& name : all_files(s)) {
    EXPECT_EQ(name.rfind("PWNED", 0), std::string::npos) << name;
    EXPECT_EQ(name.find("/PWNED"), std::string::npos) << name;
  }
}

TEST(SecurityE2E, RequestPasswordsNeverReachLogOrConsole) {
  Scratch s;
  write_system(s, "2:240/5", "MAGIC INFO INFO.TXT !MAGPW3\r\n",
               {"FOO.ZIP !GEHEIM1", "BAR.ZIP !FALSCH2", "INFO !MAGPW3", "MAGIC !MAGPW4",
                "NOPE.ZIP !NOPE5"});
  s.write("INFO.TXT", "info");
  write_set(s, "HD", {{"AREA\\", "GEHEIM1"}, {"SAFE\\", "RICHTIG"}},
            {{"FOO.ZIP", 1}, {"BAR.ZIP", 2}});
  write_set(s, "CD", {}, {});
  s.write("AREA/FOO.ZIP", "foo");
  s.write("SAFE/BAR.ZIP", "bar");

  ProgramResult r = s.varnek({"call.srf", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  const std::string log = s.read("VARNEK.LOG");
  // The requests did reach the log, without their passwords.
  EXPECT_NE(log.find("(Frec) FOO.ZIP\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("(PasswortError) BAR.ZIP"), std::string::npos) << log;
  for (const char* secret : {"GEHEIM1", "FALSCH2", "MAGPW3", "MAGPW4", "NOPE5", "RICHTIG"}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(log.find(secret), std::string::npos);
    EXPECT_EQ(r.out.find(secret), std::string::npos);
    EXPECT_EQ(r.err.find(secret), std::string::npos);
  }
}

TEST(SecurityE2E, RequestedPathsReachNoFileOutsideTheIndex) {
  Scratch s;
  const std::string root = fs::canonical(s.dir()).string() + "/";
  write_system(s, "2:240/5", "MAGIC ALL #AREA\\*.*\r\n",
               {"../SECRET.TXT", "/etc/passwd", "AREA/../SECRET.TXT", "..", "../*.*",
                "*/SECRET.TXT", "SECRET.TXT", root + "SECRET.TXT", "ALL/../../SECRET.TXT",
                "..\\SECRET.TXT", "C:SECRET.TXT", "*.ZIP"});
  s.write("SECRET.TXT", "not offered");
  s.write("AREA/SECRET.TXT", "not indexed");
  write_set(s, "HD", {{"AREA\\", ""}}, {{"FOO.ZIP", 1}});
  write_set(s, "CD", {}, {});
  s.write("AREA/FOO.ZIP", "foo");

  OpenWatch watch;
  watch.watch(s.dir());
  watch.watch(s.path("AREA"));
  ProgramResult r = s.varnek({"call.srf", "1"});
  // No file that only a caller's text names was ever opened; the indexed
  // file that was sent was (so the watch sees what the run opens).
  std::vector<std::string> opened = watch.names();
  EXPECT_NE(std::find(opened.begin(), opened.end(), "FOO.ZIP"), opened.end());
  EXPECT_EQ(std::find(opened.begin(), opened.end(), "SECRET.TXT"), opened.end());
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::vector<std::string> listed = lines_of(s.read("call.rsp"));
  ASSERT_FALSE(listed.empty());
  listed.erase(listed.begin());  // the reply packet
  // Only the indexed file, sent for the wildcard request.
  EXPECT_EQ(listed, (std::vector<std::string>{root + "AREA/FOO.ZIP"}));
  const std::string log = s.read("VARNEK.LOG");
  EXPECT_EQ(log.find("(Sende Magic"), std::string::npos) << log;
  EXPECT_EQ(log.find("(Fehlt)"), std::string::npos) << log;
  EXPECT_EQ(r.out.find("nicht vorhanden"), std::string::npos) << r.out;
}

}  // namespace
