// End-to-end: sets built by tolvik with a name index, and calls that find their names through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/name_index.h"
#include "served_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// More records than one block of the main index holds, so that a call reads
// the first block and finds the rest through the name index.
constexpr int kFillers = 6000;

const std::string kTolvikSet =
    "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\nHDMAINDESCINDEX HD.DSC\r\n"
    "CDMAININDEX CD.IDX\r\nCDMAINPATHINDEX CD.PTH\r\nCDMAINDESCINDEX CD.DSC\r\n";
const std::string kNameKeys = "HDNAMEINDEX HD.NAM\r\nCDNAMEINDEX CD.NAM\r\n";
const std::string kAreas =
    "HD A AREA AREA\\FILES.BBS\r\n"
    "HD A SECRET SECRET\\FILES.BBS ! Geheim\r\n"
    "CD A CDROM CDROM\\FILES.BBS\r\n";

// Drops the files' pages from the page cache, as on a node whose set was
// not read since it was built; false where they stay (a file system kept
// in memory).
bool evicted(const std::vector<std::string>& paths) {
  const long page = ::sysconf(_SC_PAGESIZE);
  for (const std::string& path : paths) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat info;
    bool resident = ::fstat(fd, &info) != 0 || ::fdatasync(fd) != 0 ||
                    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0;
    if (!resident && info.st_size > 0) {
      const std::size_t size = static_cast<std::size_t>(info.st_size);
      void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
      std::vector<unsigned char> pages((size + page - 1) / page);
      resident = map == MAP_FAILED || ::mincore(map, size, pages.data()) != 0 ||
                 std::any_of(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
      if (map != MAP_FAILED) ::munmap(map, size);
    }
    ::close(fd);
    if (resident) return false;
  }
  return true;
}

class NameIndexE2E : public served::ServedCall {
 protected:
  void SetUp() override {
    ServedCall::SetUp();
    std::string area;
    for (int i = 0; i < kFillers; ++i) {
      area += "FIL" + std::to_string(10000 + i) + ".DAT  Fueller\r\n";
    }
    // One of each in the first block, the others after it.
    std::string early = "EARLY.ZIP    Frueh\r\nQWERT009.ZIP Frueh\r\n";
    area = early + area +
           "FOO.ZIP      Foo\r\n"
           "Foo2.zip     Klein geschrieben\r\n"
           "QWERT001.ZIP Familie\r\n"
           "QWERT002.ZIP Familie\r\n"
           "QWERT003.LZH Familie\r\n"
           "GONE.ZIP     Fehlt auf der Platte\r\n"
           "SAME.ZIP     Offen\r\n"
           "EARLY.ZIP    Spaet\r\n"
           "X:BAR.ZIP    Mit Doppelpunkt\r\n"
           "BARE.ZIP     Ohne\r\n";
    s_.write("AREA/FILES.BBS", area);
    s_.write("SECRET/FILES.BBS", "SAME.ZIP     Geheim\r\nQWERT004.ZIP Geheim\r\n");
    s_.write("CDROM/FILES.BBS", "CDFILE.ZIP   Scheibe\r\nQWERT005.ZIP Scheibe\r\n");
    for (const char* name : {"EARLY.ZIP", "QWERT009.ZIP", "FOO.ZIP", "Foo2.zip",
                             "QWERT001.ZIP", "QWERT002.ZIP", "QWERT003.LZH", "SAME.ZIP",
                             "X:BAR.ZIP", "BARE.ZIP"}) {
      file(std::string("AREA/") + name, 11);
    }
    file("SECRET/SAME.ZIP", 22);
    file("SECRET/QWERT004.ZIP", 33);
    file("CDROM/CDFILE.ZIP", 44);
    file("CDROM/QWERT005.ZIP", 55);
    build(kNameKeys);
  }

  // Builds both sets with tolvik, with the name index keys given.
  void build(const std::string& keys) {
    s_.write("tolvik.cfg", kTolvikSet + keys + kAreas);
    for (const char* mode : {"-H", "-C"}) {
      ProgramResult r = s_.tolvik({mode});
      ASSERT_EQ(r.exit_code, 0) << r.out;
    }
  }

  Outcome served(const std::vector<std::string>& requests, const Lines& extra) {
    config_ = base_config_;
    config_.insert(config_.end(), extra.begin(), extra.end());
    std::error_code ignored;
    fs::remove(s_.path("VARNEK.LOG"), ignored);
    return outcome_of(call(requests).exit_code);
  }

  // The call with the name index keys must equal the call without them.
  Outcome same_with_and_without(const std::vector<std::string>& requests,
                                const Lines& extra = {}) {
    Outcome plain = served(requests, extra);
    Lines keyed_extra = extra;
    keyed_extra.push_back("HDNAMEINDEX HD.NAM");
    keyed_extra.push_back("CDNAMEINDEX CD.NAM");
    Outcome keyed = served(requests, keyed_extra);
    EXPECT_EQ(keyed.exit_code, 0);
    expect_same_outcome(keyed, plain);
    return keyed;
  }

  Lines base_config_ = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH",
                        "CDMAINDESCINDEX CD.DSC", "KLIMITFILES * 100"};
};

TEST_F(NameIndexE2E, CallsGiveWhatAWalkOfEveryRecordGives) {
  struct Case {
    const char* what;
    std::vector<std::string> requests;
    Lines extra;
    std::size_t listed;
  } cases[] = {
      {"names and a family", {"FOO.ZIP", "QWERT*.ZIP", "NOPE.ZIP", "foo2.zip"}, {}, 6},
      {"a pattern on both sides of the first block", {"QWERT00?.*", "EARLY.ZIP", "GONE.ZIP"}, {}, 7},
      {"a pattern without leading characters", {"*.ZIP", "?OO.ZIP"}, {}, 13},
      {"a pattern meeting a name with a colon", {"BAR*.ZIP"}, {}, 2},
      {"passwords and a blank", {"SAME.ZIP !geheim", "FOO.ZIP EXTRA", "QWERT004.ZIP"}, {}, 3},
      {"a files limit", {"QWERT*.*", "FOO.ZIP"}, {"KLIMITFILES * 2"}, 2},
      {"a refused name", {"FOO.ZIP", "QWERT001.ZIP"}, {"NOREQUEST FOO.ZIP"}, 1},
      {"first send", {"SAME.ZIP", "EARLY.ZIP", "QWERT*.ZIP"}, {"FIRSTSEND"}, 6},
      {"the CD pass", {"CDFILE.ZIP", "QWERT005.ZIP", "QWERT*.ZIP"}, {}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome keyed = same_with_and_without(c.requests, c.extra);
    EXPECT_EQ(keyed.listed.size(), c.listed);
  }
}

TEST_F(NameIndexE2E, TolvikAddsTheNameIndexAndLeavesTheOtherFilesAsTheyWere) {
  const Lines set = {"HD.DSC", "HD.IDX", "HD.PTH"};
  Lines keyed_bytes;
  for (const std::string& name : set) keyed_bytes.push_back(s_.read(name));
  EXPECT_TRUE(s_.exists("HD.NAM"));
  EXPECT_TRUE(s_.exists("CD.NAM"));
  const std::string names = s_.read("HD.NAM");
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(names, header));
  EXPECT_EQ(header.entries, s_.read("HD.IDX").size() / kMainRecordSize);
  EXPECT_EQ(header.main.size, static_cast<int64_t>(s_.read("HD.IDX").size()));

  fs::remove(s_.path("HD.NAM"));
  fs::remove(s_.path("CD.NAM"));
  build("");
  EXPECT_FALSE(s_.exists("HD.NAM"));
  for (std::size_t i = 0; i < set.size(); ++i) {
    SCOPED_TRACE(set[i]);
    EXPECT_EQ(s_.read(set[i]), keyed_bytes[i]);
  }
  // Nothing of the build is left beside the set: no temporary, no scratch.
  for (const auto& entry : fs::directory_iterator(s_.dir())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
    EXPECT_NE(entry.path().filename().string().rfind(".scratch", 0), 0u);
  }
}

TEST_F(NameIndexE2E, ANameIndexOfAnotherMainIndexIsNotUsed) {
  // The set is rebuilt with a new file but without the name index: the old
  // name index stays behind, made for the old main index.
  std::string area = s_.read("AREA/FILES.BBS") + "NEWFILE.ZIP  Neu\r\n";
  s_.write("AREA/FILES.BBS", area);
  file("AREA/NEWFILE.ZIP", 5);
  build("");
  Outcome keyed = same_with_and_without({"NEWFILE.ZIP", "QWERT*.ZIP"});
  EXPECT_EQ(keyed.listed.size(), 5u);
  // The configuration check names it; a fitting one it passes over.
  s_.write("tolvik.cfg", kTolvikSet + kNameKeys + kAreas);
  ASSERT_EQ(s_.tolvik({"-C"}).exit_code, 0);
  write_call({"FOO.ZIP"});
  s_.write("varnek.cfg", s_.read("varnek.cfg") + "HDNAMEINDEX HD.NAM\r\nCDNAMEINDEX CD.NAM\r\n");
  ProgramResult check = s_.varnek({"CFG"});
  EXPECT_NE(check.err.find("HDNAMEINDEX HD.NAM: passt nicht zum Hauptindex, wird nicht "
                           "benutzt (tolvik -H neu starten)"),
            std::string::npos)
      << check.err;
  EXPECT_EQ(check.err.find("CDNAMEINDEX"), std::string::npos) << check.err;
  EXPECT_NE(std::find(keyed.listed.begin(), keyed.listed.end(), host("AREA/NEWFILE.ZIP")),
            keyed.listed.end());
}

// A name index that breaks its layout has a finding of its own, whether
// the break shows in its header, in its size or only in its entries; one
// made for another main index keeps its own (above).
TEST_F(NameIndexE2E, TheConfigurationCheckNamesADamagedNameIndex) {
  const std::string whole = s_.read("HD.NAM");
  const std::size_t entries_at = kNameHeaderSize;
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(whole, header));
  ASSERT_GT(header.entries, 2 * kNameBlockEntries);
  const std::size_t block_keys = kNameHeaderSize + std::size_t{header.entries} * kNameEntrySize;
  auto entry = [&](std::size_t i) { return entries_at + i * kNameEntrySize; };
  struct Case {
    const char* name;
    std::string bytes;
    bool damaged;
  };
  std::string swapped = whole;
  std::swap_ranges(swapped.begin() + entry(1), swapped.begin() + entry(2),
                   swapped.begin() + entry(2));
  std::string beyond = whole;
  beyond.replace(entry(5) + kNameKeySize, 4, "\xFF\xFF\xFF\x7F");
  std::string twice = whole;
  twice.replace(entry(7) + kNameKeySize, 4, whole.substr(entry(6) + kNameKeySize, 4));
  std::string block_key = whole;
  block_key.replace(block_keys + kNameKeySize, kNameKeySize, whole.substr(block_keys, kNameKeySize));
  std::string magic = whole;
  magic[0] = 'X';
  const Case cases[] = {
      {"as built", whole, false},
      {"two entries out of order", swapped, true},
      {"an entry beyond the main index", beyond, true},
      {"a record named twice", twice, true},
      {"a block key not its block's first", block_key, true},
      {"one byte short", whole.substr(0, whole.size() - 1), true},
      {"no header", magic, true},
  };
  write_call({"FOO.ZIP"});
  s_.write("varnek.cfg", s_.read("varnek.cfg") + "HDNAMEINDEX HD.NAM\r\nCDNAMEINDEX CD.NAM\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_.write("HD.NAM", c.bytes);
    ProgramResult check = s_.varnek({"CFG"});
    EXPECT_EQ(check.exit_code, 0);
    const std::string damaged =
        "HDNAMEINDEX HD.NAM: ist besch\x84" "digt, wird nicht benutzt (tolvik -H neu starten)";
    EXPECT_EQ(check.err.find(damaged) != std::string::npos, c.damaged) << check.err;
    EXPECT_EQ(check.err.find("HDNAMEINDEX"), c.damaged ? check.err.find(damaged) : std::string::npos)
        << check.err;
    EXPECT_EQ(check.err.find("passt nicht zum Hauptindex"), std::string::npos) << check.err;
    EXPECT_EQ(check.err.find("CDNAMEINDEX"), std::string::npos) << check.err;
  }
}

// Cold, a call asks for the blocks, records and descriptions it will read
// before it reads them, and keeps the records it read ahead for its walk:
// it sends, writes and logs what the same call does warm.
TEST_F(NameIndexE2E, ColdCallsGiveWhatWarmCallsGive) {
  // Records far apart after the first block (the fillers are listed only),
  // a family, names of either case and a pattern.
  const std::vector<std::string> requests = {"FIL10700.DAT", "FOO.ZIP", "FIL13000.DAT",
                                             "QWERT*.ZIP",   "FIL15500.DAT", "foo2.zip",
                                             "EARLY.ZIP",    "X*.ZIP"};
  const Lines keys = {"HDNAMEINDEX HD.NAM", "CDNAMEINDEX CD.NAM"};
  Outcome warm = served(requests, keys);
  ASSERT_EQ(warm.exit_code, 0);
  EXPECT_EQ(warm.listed.size(), 8u);
  if (!evicted({s_.path("HD.IDX"), s_.path("HD.DSC"), s_.path("HD.NAM")})) {
    GTEST_SKIP() << "this file system keeps the set's pages in memory";
  }
  Outcome cold = served(requests, keys);
  expect_same_outcome(cold, warm);
}

TEST_F(NameIndexE2E, TheNameIndexStandsForTheRecordsAfterTheFirstBlock) {
  // A record changed in place, its time set back: the main index looks as
  // it did when the name index was made, so the call trusts the name index,
  // which does not know the new name. Without the key the walk finds it.
  std::string main = s_.read("HD.IDX");
  const std::string old_name = std::string("BARE.ZIP") + '\0';
  std::size_t at = main.rfind(old_name);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GT(at / kMainRecordSize, static_cast<std::size_t>(kMainReadBlock / kMainRecordSize));
  main.replace(at, old_name.size(), std::string("BARN.ZIP") + '\0');
  fs::file_time_type written = fs::last_write_time(s_.path("HD.IDX"));
  s_.write("HD.IDX", main);
  fs::last_write_time(s_.path("HD.IDX"), written);
  file("AREA/BARN.ZIP", 7);

  Outcome plain = served({"BARN.ZIP"}, {});
  EXPECT_EQ(plain.listed, Lines{host("AREA/BARN.ZIP")});
  Outcome keyed = served({"BARN.ZIP"}, {"HDNAMEINDEX HD.NAM"});
  EXPECT_EQ(keyed.listed, Lines{});
}

TEST_F(NameIndexE2E, ManyPatternsOfOneLeadGiveWhatAWalkOfEveryRecordGives) {
  // Tails that match nothing after a lead that many names share, with the
  // names and patterns they must not hide; a bound of one pattern that
  // begins with "*" or "?" cuts none of them.
  struct Case {
    const char* what;
    std::string lead;  // 6000 names begin with FIL, a handful with QWERT
    std::size_t listed;
  } cases[] = {
      {"a lead of few names", "QWERT*", 8},
      {"a lead of more names than lookups are worth", "FIL*", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> requests = {"FOO.ZIP", "QWERT00?.*", "EARLY.ZIP"};
    for (int i = 0; i < 3000; ++i) requests.push_back(c.lead + std::to_string(i));
    requests.push_back("?OO.ZIP");
    Outcome keyed = same_with_and_without(requests, {"MAXOPENPATTERNS 1"});
    EXPECT_EQ(keyed.listed.size(), c.listed);
    for (const std::string& line : keyed.log) {
      EXPECT_EQ(line.find("(Max Open)"), std::string::npos) << line;
    }
  }
}

// 10,000 patterns of a lead that 6000 names share: the lookups keep no
// more positions than are worth reading one by one, so that the call is
// served within an address space that the positions of every lookup
// (10,000 times 6000) would far exceed.
TEST_F(NameIndexE2E, ManyPatternsOfOneLeadAreServedInLittleMemory) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limit gives";
  std::vector<std::string> requests = {"FOO.ZIP"};
  for (int i = 0; i < 10000; ++i) requests.push_back("FIL*" + std::to_string(i));
  config_ = base_config_;
  config_.push_back("HDNAMEINDEX HD.NAM");
  write_call(requests);
  ProgramResult r = s_.run("/bin/sh", {"-c", "ulimit -v 65536 && exec " + varnek_path() +
                                                 " call.srf 1"});
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
  EXPECT_NE(r.out.find("\n\nDas war's...\n"), std::string::npos);
  EXPECT_EQ(listed(), (Lines{host("AREA/FOO.ZIP")}));
}

}  // namespace
