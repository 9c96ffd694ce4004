// End-to-end calls of varnek with long-name indexes: matching, limits, staging, report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/long_name_index.h"
#include "served_fixture.h"
#include "varnek/requests/long_names.h"

namespace {

using served::Area;
using served::Entry;
using Lines = std::vector<std::string>;

const std::string kDeep = "DEEP\\" + std::string(110, 'd') + "\\";  // as the area line gives it
const std::string kDeepOnDisk = "DEEP/" + std::string(110, 'd') + "/";
const std::string kName200 = std::string(196, 'n') + ".zip";

class LongNamesE2E : public served::ServedCall {
 protected:
  // Writes a long-name index (HD.LNG or CD.LNG): main and path entries.
  void write_long(const std::string& set, const std::vector<std::pair<int32_t, std::string>>& names,
                  const std::vector<std::pair<int32_t, std::string>>& paths = {}) const {
    std::vector<std::pair<LongEntryKind, std::pair<int32_t, std::string>>> entries;
    for (const auto& path : paths) entries.push_back({LongEntryKind::kPath, path});
    for (const auto& name : names) entries.push_back({LongEntryKind::kMain, name});
    s_.write(set + ".LNG", make_long_name_index(entries));
  }

  // An area of long and short names, and a deep one with a password; the
  // main and path records hold what tolvik cuts them to.
  void write_areas() const {
    std::string cut_deep = kDeep.substr(0, 99);
    write_set("HD", {{"AREA\\", "", 1}, {cut_deep, "TIEF", 1}},
              {{"FOO.ZIP", 1, "Kurz"},
               {"INFOZIP-3.0.", 1, "Langer Name"},
               {"BINKD-1.1A-1", 1, "Mailer"},
               {"A.B.C", 1, "Zwei Punkte"},
               {"DEEP.ZIP", 2, "Tief unten"},
               {std::string(12, 'N'), 2, "Sehr lang"}});
    write_long("HD", {{2, "infozip-3.0.tar.gz"}, {3, "binkd-1.1a-115.src.tar.gz"},
                      {4, "a.b.c"}, {6, kName200}},
               {{2, kDeep}});
    file("AREA/FOO.ZIP", 3);
    file("AREA/infozip-3.0.tar.gz", 1200);
    file("AREA/binkd-1.1a-115.src.tar.gz", 70);
    file("AREA/a.b.c", 5);
    file(kDeepOnDisk + "DEEP.ZIP", 9);
    file(kDeepOnDisk + kName200, 2);
  }
};

const Lines kHdLong = {"HDLONGINDEX HD.LNG"};

TEST_F(LongNamesE2E, LongAndShortNamesAcrossTheFilesLimit) {
  write_areas();
  config_ = {"HDLONGINDEX HD.LNG", "KLIMITFILES * 3"};
  ProgramResult r = call({"*.gz", "foo.zip", "a.b.c", "INFOZIP-3.0.", "nope-1.0.tar.gz"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{host("AREA/FOO.ZIP"), host("AREA/infozip-3.0.tar.gz"),
                             host("AREA/binkd-1.1a-115.src.tar.gz")}));
  EXPECT_EQ(sent_rows(), (Lines{"FOO.ZIP              3  Kurz",
                                "infozip-3.0.tar.gz",
                                "                  1200  Langer Name",
                                "binkd-1.1a-115.src.tar.gz",
                                "                    70  Mailer"}));
  // The cut name in the main record is no name of the file; a refused name
  // of 14 characters or more keeps a blank before its reason.
  EXPECT_EQ(refusal_rows(), (Lines{"A.B.C         Zu viele Files",
                                   "INFOZIP-3.0.  Nicht gefunden",
                                   "NOPE-1.0.TAR.GZ Nicht gefunden"}));
  Lines tail = log_tail();
  EXPECT_NE(std::find(tail.begin(), tail.end(), "+ (Sende      1200) AREA\\infozip-3.0.tar.gz"),
            tail.end());
  EXPECT_NE(r.out.find("\nFile     infozip-3.0.tar.gz\nFile     binkd-1.1a-115.src.tar.gz"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(footer(), "ENDE 3/3/1/1");
}

TEST_F(LongNamesE2E, RefusedNamesAroundTheColumnWidth) {
  write_areas();
  config_ = kHdLong;
  call({"ABCDEFGH.ZIP", "ABCDEFGHI.ZIP", "ABCDEFGHIJ.ZIP", "ABCDEFGHIJK.ZIP"});
  EXPECT_EQ(refusal_rows(), (Lines{"ABCDEFGH.ZIP  Nicht gefunden",
                                   "ABCDEFGHI.ZIP Nicht gefunden",
                                   "ABCDEFGHIJ.ZIP Nicht gefunden",
                                   "ABCDEFGHIJK.ZIP Nicht gefunden"}));
}

TEST_F(LongNamesE2E, EachRequestAloneFindsItsLongName) {
  // Requests a short record could never meet: too long for a record's
  // name, or a pattern without an 8.3 form.
  struct Case {
    const char* request;
    std::string listed;
  } cases[] = {
      {"binkd-1.1a-115.src.tar.gz", "AREA/binkd-1.1a-115.src.tar.gz"},
      {"infozip-3.0*", "AREA/infozip-3.0.tar.gz"},
      {"*-3.0.tar.??", "AREA/infozip-3.0.tar.gz"},
      {"A.B.C", "AREA/a.b.c"},
  };
  write_areas();
  config_ = kHdLong;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ProgramResult r = call({c.request});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(), Lines{host(c.listed)});
  }
}

TEST_F(LongNamesE2E, DeepDirectoryAndALongRequestWithItsPassword) {
  write_areas();
  config_ = kHdLong;
  std::string long_request = kName200 + " !tief";  // 205 characters
  ProgramResult r = call({"deep.zip !tief", long_request});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{host(kDeepOnDisk + "DEEP.ZIP"), host(kDeepOnDisk + kName200)}));
  EXPECT_EQ(refusal_rows(), Lines{});
  Lines tail = log_tail();
  EXPECT_NE(std::find(tail.begin(), tail.end(), "+ (Sende         9) " + kDeep + "DEEP.ZIP"),
            tail.end());
}

TEST_F(LongNamesE2E, WithoutTheKeysEverythingIsAsBefore) {
  write_areas();
  // The index file is there, but no key names it: the cut names are the
  // names, lines are read in pieces of 79 (the rest of the long line is a
  // request of its own), and a name of 14 characters runs into its reason.
  std::string long_request = std::string(70, 'Q') + ".ZIP !" + std::string(10, 'P');
  ProgramResult r = call({"*.gz", "INFOZIP-3.0.", "nope-1.0.tar.gz", long_request});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), Lines{});
  EXPECT_EQ(refusal_rows(),
            (Lines{"*.GZ          Nicht gefunden", "INFOZIP-3.0.  Nicht gefunden",
                   "NOPE-1.0.TAR.GZNicht gefunden",
                   std::string(70, 'Q') + ".ZIPNicht gefunden",
                   "PPPPPPP       Nicht gefunden"}));
  EXPECT_NE(r.out.find("Err:     File AREA\\INFOZIP-3.0. nicht vorhanden !"), std::string::npos);
}

TEST_F(LongNamesE2E, MissingOrDamagedLongIndexIsReportedOnceAndThePassGoesOn) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    std::string console;
    std::string log;
  } cases[] = {
      {"missing", "", "\nErr: 30. Ich kann die Datei HD.LNG nicht oeffnen !?!\n",
       "! Datei-Fehler-Nr: 30"},
      {"damaged", "VKLN\x01\x00\x00\x00\x01\x02\x00\x00\x00\x40\x00xx",
       "\nErr: 31. Die Datei HD.LNG ist beschaedigt !\n", "! Datei-Fehler-Nr: 31"},
      {"other magic", std::string(40, '\0'), "\nErr: 31. Die Datei HD.LNG ist beschaedigt !\n",
       "! Datei-Fehler-Nr: 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_areas();
    if (c.bytes.empty()) {
      std::filesystem::remove(s_.path("HD.LNG"));
    } else {
      s_.write("HD.LNG", c.bytes);
    }
    s_.write("VARNEK.LOG", "");
    config_ = kHdLong;
    ProgramResult r = call({"foo.zip", "infozip-3.0.tar.gz"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::size_t at = r.out.find(c.console);
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(c.console, at + 1), std::string::npos) << "reported twice";
    EXPECT_EQ(listed(), Lines{host("AREA/FOO.ZIP")});
    EXPECT_EQ(refusal_rows(), Lines{"INFOZIP-3.0.TAR.GZ Nicht gefunden"});
    std::string log = s_.read("VARNEK.LOG");
    std::size_t logged = log.find(c.log.substr(2));
    ASSERT_NE(logged, std::string::npos) << log;
    EXPECT_EQ(log.find(c.log.substr(2), logged + 1), std::string::npos) << log;
  }
}

TEST_F(LongNamesE2E, CdFileWithALongNameIsStaged) {
  write_areas();
  write_set("CD", {{"CDROM\\", "", 1}}, {{"CD-IMAGE-202", 1, "Abbild"}});
  write_long("CD", {{1, "cd-image-2024.iso"}});
  s_.write("CDROM/cd-image-2024.iso", std::string("iso\0data", 8));
  s_.make_dir("STAGE");
  config_ = {"HDLONGINDEX HD.LNG", "CDLONGINDEX CD.LNG", "CDMAININDEX CD.IDX",
             "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC", "TEMPDIR STAGE"};
  ProgramResult r = call({"cd-image*", "foo.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines lines = listed();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], host("AREA/FOO.ZIP"));
  // The copy keeps the long name, in the call's own directory below STAGE/1.
  std::string staged = staged_copy(lines[1], "^", "STAGE/1");
  ASSERT_FALSE(staged.empty()) << lines[1];
  EXPECT_EQ(staged.substr(staged.rfind('/')), "/cd-image-2024.iso");
  EXPECT_EQ(s_.read(staged), std::string("iso\0data", 8));
  EXPECT_EQ(sent_rows(), (Lines{"FOO.ZIP              3  Kurz", "cd-image-2024.iso",
                                "                     8  Abbild"}));
  // The hard-disk long names do not carry over into the CD pass.
  EXPECT_EQ(r.out.find("Err: 3"), std::string::npos) << r.out;
}

TEST_F(LongNamesE2E, AnIndexBeyondSixtyFourMebibytesIsBuiltAndServed) {
  // Names of 262 characters (a list line is read up to 269) fill the
  // index past what a call once read whole; among them three that a caller
  // can request and a disk can hold.
  std::string list = "binkd-1.1a-115.src.tar.gz Mailer\r\n";
  constexpr int kBig = 130000;
  for (int n = 0; n < kBig; ++n) {
    char lead[16];
    std::snprintf(lead, sizeof lead, "n%06d", n);
    list += std::string(lead) + std::string(252, 'x') + ".gz G\r\n";
    if (n == kBig / 2) list += "keep-me-2.0.tar.gz Mitte\r\n";
  }
  list += "infozip-3.0.tar.gz Zip\r\n";
  s_.write("AREA/files.bbs", list);
  s_.write("tolvik.cfg",
           "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\nHDMAINDESCINDEX HD.DSC\r\n"
           "HDLONGINDEX HD.LNG\r\nHD A AREA\\ AREA\\files.bbs\r\n");
  ProgramResult built = s_.tolvik({"-H"});
  ASSERT_EQ(built.exit_code, 0) << built.out;
  EXPECT_EQ(built.err, "Bereiche: 1, Dateien indiziert: 130003, Befunde: 0\n");
  EXPECT_GT(std::filesystem::file_size(s_.path("HD.LNG")), std::uintmax_t{64} << 20);
  file("AREA/binkd-1.1a-115.src.tar.gz", 70);
  file("AREA/keep-me-2.0.tar.gz", 20);
  file("AREA/infozip-3.0.tar.gz", 1200);
  config_ = kHdLong;
  // A plain name, a pattern with a literal lead and one that begins with "*".
  ProgramResult r = call({"infozip-3.0.tar.gz", "keep-me-*", "*-115.src.tar.gz", "n000007*.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(r.out.find("Err: 3"), std::string::npos) << r.out;
  EXPECT_EQ(listed(), (Lines{host("AREA/binkd-1.1a-115.src.tar.gz"), host("AREA/keep-me-2.0.tar.gz"),
                             host("AREA/infozip-3.0.tar.gz")}));
  EXPECT_EQ(refusal_rows(), Lines{"N000007*.ZIP  Nicht gefunden"});
}

constexpr char kMaxOpenReason[] = "Zu viele Muster mit * oder ? vorn";

// The report row of a refused request: its name in 14 columns, the reason.
std::string refused_row(const std::string& name, const std::string& reason) {
  return name + std::string(name.size() < 14 ? 14 - name.size() : 0, ' ') + reason;
}

Lines max_open_lines(const Lines& log) {
  Lines lines;
  for (const std::string& line : log) {
    if (line.find("(Max Open)") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST_F(LongNamesE2E, LeadingWildcardsWithoutAnEightThreeFormCountWithLongNames) {
  write_areas();
  struct Case {
    const char* what;
    Lines config;
    Lines refusals;
  } cases[] = {
      // "*-3.0.tar.gz" and "*.b.c" have no 8.3 form: only long names meet them.
      {"with the long-name index", {"HDLONGINDEX HD.LNG", "MAXOPENPATTERNS 1"},
       {refused_row("*.B.C", kMaxOpenReason)}},
      {"without it they count for nothing and find nothing", {"MAXOPENPATTERNS 1"},
       {refused_row("*-3.0.TAR.GZ", "Nicht gefunden"), refused_row("*.B.C", "Nicht gefunden"),
        refused_row("BINKD*", "Nicht gefunden")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.write("VARNEK.LOG", "");
    config_ = c.config;
    ProgramResult r = call({"*-3.0.tar.gz", "*.b.c", "binkd*", "foo.zip"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(refusal_rows(), c.refusals);
    Lines logged = c.refusals.size() == 1 ? Lines{"- (Max Open) *.B.C         "} : Lines{};
    EXPECT_EQ(max_open_lines(log_tail()), logged);
  }
  EXPECT_EQ(listed(), Lines{host("AREA/FOO.ZIP")});
  config_ = {"HDLONGINDEX HD.LNG", "MAXOPENPATTERNS 1"};
  ASSERT_EQ(call({"*-3.0.tar.gz", "*.b.c", "binkd*", "foo.zip"}).exit_code, 0);
  EXPECT_EQ(listed(), (Lines{host("AREA/FOO.ZIP"), host("AREA/infozip-3.0.tar.gz"),
                             host("AREA/binkd-1.1a-115.src.tar.gz")}));
}

// Patterns of one beginning whose lookup costs more than its budget are
// matched against every long name: the call's bound lets the first through
// and refuses the others in the pass, reported and logged as the patterns
// refused before the passes, and tried in the CD pass no more.
TEST_F(LongNamesE2E, SameLeadPatternsBeyondTheBudgetShareTheBound) {
  constexpr int kNames = 2100;
  std::vector<Entry> entries;
  std::vector<std::pair<int32_t, std::string>> long_names;
  for (int n = 1; n <= kNames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "longfile-%04d.tar.gz", n);
    entries.push_back({std::string(name).substr(0, 12), 1, "Lang " + std::to_string(n)});
    long_names.push_back({n, name});
  }
  entries.push_back({"FOO.ZIP", 1, "Kurz"});
  entries.push_back({"BAR.TXT", 1, "Text"});
  write_set("HD", {{"AREA\\", "", 1}}, entries);
  write_long("HD", long_names);
  write_set("CD", {{"CDROM\\", "", 1}}, {{"LONGCD-0001.", 1, "Eins"}, {"LONGCD-X400.", 1, "Vier"}});
  write_long("CD", {{1, "longcd-0001.tar.gz"}, {2, "longcd-x400.tar.gz"}});
  for (const char* name : {"AREA/longfile-0001.tar.gz", "AREA/longfile-0042.tar.gz",
                           "AREA/longfile-2100.tar.gz", "AREA/FOO.ZIP", "AREA/BAR.TXT",
                           "CDROM/longcd-0001.tar.gz", "CDROM/longcd-x400.tar.gz"}) {
    file(name, 10);
  }
  s_.make_dir("STAGE");
  // Every long name of the set begins with "L": one walk of these costs
  // more than the budget.
  const int same_lead = static_cast<int>(kLongLookupTries / kNames) + 1;
  Lines requests = {"*.zip", "*.txt", "l*0001.tar.gz"};
  for (int i = 1; i < same_lead; ++i) requests.push_back("l*x" + std::to_string(i) + ".tar.gz");
  // A plain long name and a pattern with a modest lead are never cut.
  requests.push_back("longfile-0042.tar.gz");
  requests.push_back("longfile-210*");
  struct Case {
    const char* what;
    int bound;
    Lines sent;              // the names in the report, long ones on their own line
    std::size_t refused;     // same-lead patterns refused in the pass
    bool txt_refused;        // "*.txt" refused before the passes
  } cases[] = {
      {"two let through", 4,
       {"longfile-0001.tar.gz", "longfile-0042.tar.gz", "longfile-2100.tar.gz", "FOO.ZIP",
        "BAR.TXT", "longcd-0001.tar.gz"},
       static_cast<std::size_t>(same_lead) - 2, false},
      {"used up before the passes", 1,
       {"longfile-0042.tar.gz", "longfile-2100.tar.gz", "FOO.ZIP"},
       static_cast<std::size_t>(same_lead), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.write("VARNEK.LOG", "");
    config_ = {"HDLONGINDEX HD.LNG", "CDLONGINDEX CD.LNG", "CDMAININDEX CD.IDX",
               "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC", "TEMPDIR STAGE",
               "KLIMITFILES * 100", "MAXOPENPATTERNS " + std::to_string(c.bound)};
    ProgramResult r = call(requests);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines sent;
    for (const std::string& row : sent_rows()) {
      if (row[0] != ' ') sent.push_back(row.substr(0, row.find(' ')));
    }
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(listed().size(), c.sent.size());
    // In request order: "*.TXT" refused before the passes, then the
    // patterns refused in the pass, each shown, said and logged alike.
    Lines want_rows;
    Lines want_log;
    auto refused = [&](const std::string& name) {
      want_rows.push_back(refused_row(name, kMaxOpenReason));
      std::string column = name + std::string(name.size() < 14 ? 14 - name.size() : 0, ' ');
      want_log.push_back("- (Max Open) " + column);
      EXPECT_NE(r.out.find("\nMaxOpen  " + want_rows.back()), std::string::npos) << name;
    };
    if (c.txt_refused) refused("*.TXT");
    if (c.bound == 1) refused("L*0001.TAR.GZ");
    // The second let through was tried and found nothing.
    if (c.bound != 1) want_rows.push_back(refused_row("L*X1.TAR.GZ", "Nicht gefunden"));
    for (int i = c.bound == 1 ? 1 : 2; i < same_lead; ++i) {
      refused("L*X" + std::to_string(i) + ".TAR.GZ");
    }
    EXPECT_EQ(want_log.size(), c.refused + (c.txt_refused ? 1 : 0));
    EXPECT_EQ(refusal_rows(), want_rows);
    EXPECT_EQ(max_open_lines(log_tail()), want_log);
  }
}

// A pattern that sent a file in the hard-disk pass and is refused by the
// bound in the CD pass keeps what it sent: it is tried there no more, and
// the report does not list it as refused.
TEST_F(LongNamesE2E, APatternRefusedInTheCdPassKeepsWhatItSent) {
  constexpr int kNames = 2100;
  write_set("HD", {{"AREA\\", "", 1}},
            {{"LONGFILE-000", 1, "Lang"}, {"FOO.ZIP", 1, "Kurz"}});
  write_long("HD", {{1, "longfile-0001.tar.gz"}});
  std::vector<Entry> entries;
  std::vector<std::pair<int32_t, std::string>> long_names;
  for (int n = 1; n <= kNames; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "longfile-%04d.tar.gz", n);
    entries.push_back({std::string(name).substr(0, 12), 1, "CD " + std::to_string(n)});
    long_names.push_back({n, name});
  }
  write_set("CD", {{"CDROM\\", "", 1}}, entries);
  write_long("CD", long_names);
  file("AREA/longfile-0001.tar.gz", 10);
  file("AREA/FOO.ZIP", 10);
  // "*.zip" takes the bound before the passes; in the CD set the patterns
  // of the lead "L" cost more than a lookup's budget.
  const int same_lead = static_cast<int>(kLongLookupTries / kNames) + 1;
  Lines requests = {"*.zip", "l*0001.tar.gz"};
  for (int i = 1; i < same_lead; ++i) requests.push_back("l*x" + std::to_string(i) + ".tar.gz");
  config_ = {"HDLONGINDEX HD.LNG", "CDLONGINDEX CD.LNG", "CDMAININDEX CD.IDX",
             "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC", "KLIMITFILES * 100",
             "MAXOPENPATTERNS 1"};
  ProgramResult r = call(requests);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines sent;
  for (const std::string& row : sent_rows()) {
    if (row[0] != ' ') sent.push_back(row.substr(0, row.find(' ')));
  }
  EXPECT_EQ(sent, (Lines{"longfile-0001.tar.gz", "FOO.ZIP"}));
  EXPECT_EQ(listed().size(), 2u);
  Lines rows = refusal_rows();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), refused_row("L*0001.TAR.GZ", kMaxOpenReason)), 0);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), refused_row("L*X1.TAR.GZ", kMaxOpenReason)), 1);
  Lines logged = max_open_lines(log_tail());
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "- (Max Open) L*0001.TAR.GZ "), 0);
}

}  // namespace
