// End-to-end: areas whose directories are spelled otherwise on disk, served through the spellings kept with the name index and without them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/area_spelling.h"
#include "common/little_endian.h"
#include "common/name_index.h"
#include "served_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// tolvik runs a day ahead, so that the directories just made count as
// settled: their change times lie far enough back to show any change
// (the times the file system gives stay as they are).
const std::vector<std::string> kLater = {"NO_FAKE_STAT=1", "faketime", "-f", "+1d"};

// The areas: their directories in mixed case, one name in two spellings
// ("TWO": "Two" comes first in byte order) and one there as written.
const char* const kAreaDirs[] = {"Files/Area1", "Files/area2", "Files/Two", "Files/two",
                                 "Files/EXACT"};

class AreaSpellingE2E : public served::ServedCall {
 protected:
  struct Outcome : ServedCall::Outcome {
    std::size_t listings = 0;  // directory reads below the base, traced
  };

  void SetUp() override {
    ServedCall::SetUp();
    base_ = fs::canonical(s_.dir()).string() + "/base";
    for (const char* dir : kAreaDirs) fs::create_directories(base_ + "/" + dir);
    write_area("Files/Area1", {"FOO.ZIP", "QWERT001.ZIP"});
    write_area("Files/area2", {"BAR.ZIP", "QWERT002.ZIP"});
    write_area("Files/Two", {"TWIN.ZIP"});
    write_area("Files/two", {"TWIN.ZIP"});
    write_area("Files/EXACT", {"PLAIN.ZIP"});
    // The call and its outputs live in the scratch directory, whose every
    // change would move the state of a directory the spellings depend on:
    // the areas are reached through a link of an upper-case name at the
    // root, so that the directories decided by their listings are the
    // base's own. Without a writable root the areas are named through the
    // scratch directory, and each call falls back.
    root_link_ = "/VKSPELL-" + std::to_string(::getpid());
    std::error_code failed;
    fs::remove(root_link_, failed);
    fs::create_directory_symlink(base_, root_link_, failed);
    if (failed) root_link_.clear();
    reach_ = root_link_.empty() ? base_ : root_link_;
    std::string areas;
    for (const char* area : {"FILES/AREA1", "FILES/AREA2", "FILES/TWO", "FILES/EXACT"}) {
      areas += std::string("HD A ") + reach_ + "/" + area + " " + reach_ + "/" + area +
               "/FILES.BBS\r\n";
    }
    s_.write("tolvik.cfg", "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\n"
                           "HDMAINDESCINDEX HD.DSC\r\nHDNAMEINDEX HD.NAM\r\n" + areas);
    Lines line = kLater;
    line.push_back(tolvik_path());
    line.push_back("-H");
    ProgramResult r = s_.run("env", line);
    ASSERT_EQ(r.exit_code, 0) << r.out;
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root_link_.empty()) fs::remove(root_link_, ignored);
  }

  void write_area(const std::string& dir, const Lines& names) {
    std::string list;
    for (const std::string& name : names) {
      list += name + std::string(13 - name.size(), ' ') + "In " + dir + "\r\n";
      s_.write("base/" + dir + "/" + name, dir);
    }
    s_.write("base/" + dir + "/FILES.BBS", list);
  }

  // The call, under strace when it is there, counting the directories it
  // read below the base.
  Outcome served(const Lines& requests, bool keyed) {
    config_ = {"KLIMITFILES * 100"};
    if (keyed) config_.push_back("HDNAMEINDEX HD.NAM");
    std::error_code ignored;
    fs::remove(s_.path("VARNEK.LOG"), ignored);
    write_call(requests);
    Outcome outcome;
    const Lines args = {"call.srf", "1"};
    if (strace_installed()) {
      Lines line = traced({"-y", "-e", "trace=getdents64"}, varnek_path(), args);
      for (std::string& word : line) {
        if (word == "/dev/null") word = s_.path("trace.txt");
      }
      outcome.exit_code = s_.run("env", line).exit_code;
      for (const std::string& text : split_lines(s_.read("trace.txt"))) {
        outcome.listings += text.find("<" + base_) != std::string::npos;
      }
    } else {
      outcome.exit_code = s_.varnek(args).exit_code;
    }
    static_cast<ServedCall::Outcome&>(outcome) = outcome_of(outcome.exit_code);
    return outcome;
  }

  // The same call with and without the name index: everything the caller
  // and the sysop see is the same.
  Outcome same_with_and_without(const Lines& requests, Outcome& plain) {
    plain = served(requests, false);
    Outcome keyed = served(requests, true);
    EXPECT_EQ(keyed.exit_code, 0);
    expect_same_outcome(keyed, plain);
    return keyed;
  }

  Lines sent(const Lines& relative) const {
    Lines lines;
    for (const std::string& path : relative) lines.push_back(reach_ + "/" + path);
    return lines;
  }

  std::string base_;       // the areas' real directory
  std::string root_link_;  // the link that reaches it, when it could be made
  std::string reach_;      // how the configuration names it
};

const Lines kRequests = {"FOO.ZIP", "QWERT*.ZIP", "BAR.ZIP", "TWIN.ZIP", "PLAIN.ZIP"};

TEST_F(AreaSpellingE2E, MixedCaseDirectoriesAreOpenedAsSpelledAndSendTheSameFiles) {
  Outcome plain;
  Outcome keyed = same_with_and_without(kRequests, plain);
  EXPECT_EQ(keyed.listed, sent({"Files/Area1/FOO.ZIP", "Files/Area1/QWERT001.ZIP",
                                "Files/area2/BAR.ZIP", "Files/area2/QWERT002.ZIP",
                                "Files/Two/TWIN.ZIP", "Files/EXACT/PLAIN.ZIP"}));
  if (!strace_installed() || root_link_.empty()) return;
  // Without the spellings the areas' parents are read to find them; with
  // them, none.
  EXPECT_GT(plain.listings, 0u);
  EXPECT_EQ(keyed.listings, 0u);
}

TEST_F(AreaSpellingE2E, ADirectoryRenamedAfterTheBuildIsFoundAsBefore) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    Lines listed;
  } cases[] = {
      // The spelled directory is gone: its new spelling is found.
      {"renamed", "Files/area2", "Files/AREA2",
       {"Files/Area1/FOO.ZIP", "Files/Area1/QWERT001.ZIP", "Files/AREA2/BAR.ZIP",
        "Files/AREA2/QWERT002.ZIP", "Files/Two/TWIN.ZIP", "Files/EXACT/PLAIN.ZIP"}},
      // The spelled directory is still there, but a spelling that comes
      // first now stands beside it: that one is taken, as always.
      {"a spelling before it", "Files/two", "Files/TWO",
       {"Files/Area1/FOO.ZIP", "Files/Area1/QWERT001.ZIP", "Files/AREA2/BAR.ZIP",
        "Files/AREA2/QWERT002.ZIP", "Files/TWO/TWIN.ZIP", "Files/EXACT/PLAIN.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::rename(base_ + "/" + c.from, base_ + "/" + c.to);
    Outcome plain;
    Outcome keyed = same_with_and_without(kRequests, plain);
    EXPECT_EQ(keyed.listed, sent(c.listed));
  }
}

// A spelling table that breaks its layout is named by the configuration
// check as a damaged name index, and the call resolves its areas itself.
TEST_F(AreaSpellingE2E, ADamagedSpellingTableIsNamedAndTheCallFallsBack) {
  Outcome plain = served(kRequests, false);
  const std::string whole = s_.read("HD.NAM");
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(whole, header));
  ASSERT_GT(header.spellings, 0u);
  // The first area's entry ends past the table.
  std::string damaged = whole;
  store_le32(damaged.data() + name_spellings_at(header) + kSpellingHeadSize + kSpellingOffsetSize,
             header.spellings + 1);
  s_.write("HD.NAM", damaged);
  Outcome keyed = served(kRequests, true);
  EXPECT_EQ(keyed.listed, plain.listed);
  EXPECT_EQ(keyed.log, plain.log);
  if (strace_installed()) {
    EXPECT_GT(keyed.listings, 0u);
  }
  ProgramResult check = s_.varnek({"CFG"});
  EXPECT_NE(check.err.find("HDNAMEINDEX HD.NAM: ist besch\x84" "digt, wird nicht benutzt "
                           "(tolvik -H neu starten)"),
            std::string::npos)
      << check.err;
  s_.write("HD.NAM", whole);
  EXPECT_EQ(s_.varnek({"CFG"}).err.find("HDNAMEINDEX"), std::string::npos);
}

}  // namespace
