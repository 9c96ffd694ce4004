// End-to-end served calls: limits, FIRSTSEND and the CD pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using served::ServedCall;

// A served call as the fixture builds it.
class ServedPassesE2E : public ServedCall {};

using Lines = std::vector<std::string>;

Lines names_of(const Lines& rows) {
  Lines names;
  for (const std::string& row : rows) names.push_back(row.substr(0, row.find(' ')));
  return names;
}

TEST_F(ServedPassesE2E, EachLimitRefusesTheFilesAfterTheCrossingOne) {
  write_set("HD", {{"AREA\\", "", 1}},
            {{"A.ZIP", 1, "a"}, {"B.ZIP", 1, "b"}, {"C.ZIP", 1, "c"}, {"D.ZIP", 1, "d"}});
  for (const char* name : {"AREA/A.ZIP", "AREA/B.ZIP", "AREA/C.ZIP", "AREA/D.ZIP"}) {
    file(name, 1500);
  }
  struct Case {
    const char* name;
    Lines limits;
    std::string baud;
    Lines sent;
    Lines refusals;
    std::string logged;  // the first refusal's log line
    std::string footer;
  } cases[] = {
      {"files", {"KLIMITFILES * 2"}, "28800", {"A.ZIP", "B.ZIP"},
       {"C.ZIP         Zu viele Files", "D.ZIP         Zu viele Files"},
       "- (Max Files) C.ZIP         ", "ENDE 2/2/3/1"},
      // 1500 bytes are 1 kilobyte, not more than the limit: B still goes.
      {"kilobytes", {"KLIMITKILOBYTE * 1"}, "28800", {"A.ZIP", "B.ZIP"},
       {"C.ZIP         Zu viele Bytes", "D.ZIP         Zu viele Bytes"},
       "- (Max Kilos) C.ZIP         ", "ENDE 2/2/3/1"},
      // 300 baud: 30 characters a second, 1500 bytes take 50 of 60 seconds.
      {"minutes", {"KLIMITMINUTEN * 1"}, "300", {"A.ZIP", "B.ZIP"},
       {"C.ZIP         Zu lange", "D.ZIP         Zu lange"},
       "- (Max Minit) C.ZIP         ", "ENDE 2/2/3/1"},
      // Below 10 baud there is no rate: no time limit, one minute.
      {"slow rate", {"KLIMITMINUTEN * 0"}, "5", {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"},
       {}, "", "ENDE 4/0/6/1"},
      {"limit of no files", {"KLIMITFILES * 0"}, "28800", {},
       {"A.ZIP         Zu viele Files", "B.ZIP         Zu viele Files",
        "C.ZIP         Zu viele Files", "D.ZIP         Zu viele Files"},
       "- (Max Files) A.ZIP         ", "ENDE 0/4/0/1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_.write("VARNEK.LOG", "");
    config_ = c.limits;
    baud_ = c.baud;
    ProgramResult r = call({"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(names_of(sent_rows()), c.sent);
    EXPECT_EQ(refusal_rows(), c.refusals);
    EXPECT_EQ(footer(), c.footer);
    if (c.logged.empty()) continue;
    Lines tail = log_tail();
    std::size_t first = 4 + c.sent.size();
    ASSERT_GT(tail.size(), first);
    EXPECT_EQ(tail[first], c.logged);
  }
}

TEST_F(ServedPassesE2E, CrazyHourScalesTheLimitsBeforeTheIndexPasses) {
  write_set("HD", {{"AREA\\", "", 1}}, {{"A.ZIP", 1, "a"}, {"B.ZIP", 1, "b"}, {"C.ZIP", 1, "c"}});
  for (const char* name : {"AREA/A.ZIP", "AREA/B.ZIP", "AREA/C.ZIP"}) file(name, 1);
  s_.write("CRAZY.TXT", "CRAZY @CHFILES\r\n");
  config_ = {"KLIMITFILES * 1", "CRAZYTEMPLATE CRAZY.TXT", "CRAZYHOUR * 00:00 23:59 * 2 1 1"};
  ProgramResult r = call({"A.ZIP", "B.ZIP", "C.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(body().rfind("KOPF\r\nCRAZY        2\r\n\xFE Dein Requestauftrag:", 0), 0u)
      << body();
  EXPECT_EQ(names_of(sent_rows()), (Lines{"A.ZIP", "B.ZIP"}));
  EXPECT_EQ(refusal_rows(), Lines{"C.ZIP         Zu viele Files"});
}

TEST_F(ServedPassesE2E, WildcardAfterALimitStopsEachRecordItReaches) {
  // With no file allowed, *.ZIP is refused at every record, so the records
  // never reach the plain request behind it, which stays not found.
  write_set("HD", {{"AREA\\", "", 1}}, {{"A.ZIP", 1, "a"}, {"B.ZIP", 1, "b"}});
  file("AREA/A.ZIP", 1);
  file("AREA/B.ZIP", 1);
  config_ = {"KLIMITFILES * 0"};
  ProgramResult r = call({"*.ZIP !PW", "B.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), Lines{});
  EXPECT_EQ(refusal_rows(),
            (Lines{"*.ZIP         Zu viele Files", "B.ZIP         Nicht gefunden"}));
}

TEST_F(ServedPassesE2E, OneNameInTwoAreasWithAndWithoutFirstsend) {
  write_set("HD", {{"ONE\\", "", 1}, {"TWO\\", "", 1}},
            {{"FOO.ZIP", 1, "eins"}, {"FOO.ZIP", 2, "zwei"}, {"BAR.ZIP", 2, "bar"}});
  file("ONE/FOO.ZIP", 1);
  file("TWO/FOO.ZIP", 2);
  file("TWO/BAR.ZIP", 3);
  struct Case {
    Lines config;
    Lines listed;
  } cases[] = {
      // A wildcard request goes on to the next request: BAR.ZIP is sent
      // for both requests that select it.
      {{}, {"ONE/FOO.ZIP", "TWO/FOO.ZIP", "TWO/BAR.ZIP", "TWO/BAR.ZIP"}},
      {{"FIRSTSEND"}, {"ONE/FOO.ZIP", "TWO/BAR.ZIP", "TWO/BAR.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config.size());
    config_ = c.config;
    ProgramResult r = call({"BA?.ZIP", "FOO.ZIP", "BAR.ZIP"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines hosts;
    for (const std::string& name : c.listed) hosts.push_back(host(name));
    EXPECT_EQ(listed(), hosts);
    EXPECT_EQ(refusal_rows(), Lines{});
  }
}

TEST_F(ServedPassesE2E, CdPassRunsOnlyWhenSomethingIsLeft) {
  write_set("HD", {{"AREA\\", "", 1}}, {{"FOO.ZIP", 1, "hd"}});
  write_set("CD", {{"CDROM\\", "", 1}}, {{"FOO.ZIP", 1, "cd"}, {"BAR.ZIP", 1, "bar"}});
  file("AREA/FOO.ZIP", 1);
  file("CDROM/FOO.ZIP", 2);
  file("CDROM/BAR.ZIP", 3);
  const Lines cd_set = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH",
                        "CDMAINDESCINDEX CD.DSC"};
  struct Case {
    const char* name;
    Lines config;
    Lines requests;
    Lines listed;
    Lines refusals;
  } cases[] = {
      // Everything sent from the hard disk: the CD index is not searched,
      // so FOO.ZIP meets no limit there.
      {"nothing left", {"FIRSTSEND", "KLIMITFILES * 1"}, {"FOO.ZIP"}, {"AREA/FOO.ZIP"}, {}},
      {"a name left", {"FIRSTSEND", "KLIMITFILES * 1"}, {"FOO.ZIP", "NONE.ZIP"},
       {"AREA/FOO.ZIP"},
       {"FOO.ZIP       Zu viele Files", "NONE.ZIP      Nicht gefunden"}},
      {"a wildcard", {"FIRSTSEND"}, {"FOO.ZIP", "BAR.*"}, {"AREA/FOO.ZIP", "CDROM/BAR.ZIP"}, {}},
      {"without firstsend", {}, {"FOO.ZIP"}, {"AREA/FOO.ZIP", "CDROM/FOO.ZIP"}, {}},
      {"no CD index", {"FIRSTSEND"}, {"BAR.ZIP"}, {}, {"BAR.ZIP       Nicht gefunden"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config_ = c.config;
    if (std::string(c.name) != "no CD index") {
      config_.insert(config_.end(), cd_set.begin(), cd_set.end());
    }
    ProgramResult r = call(c.requests);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines hosts;
    for (const std::string& name : c.listed) hosts.push_back(host(name));
    EXPECT_EQ(listed(), hosts);
    EXPECT_EQ(refusal_rows(), c.refusals);
  }
}

TEST_F(ServedPassesE2E, CdFileStagedInTempdirOrListedInPlace) {
  write_set("CD", {{"CDROM\\SUB\\", "", 1}}, {{"CD.ZIP", 1, "von CD"}});
  s_.write("CDROM/SUB/CD.ZIP", std::string("cd\0bytes\r\n", 10));
  s_.make_dir("STAGE");  // the run makes only the task's level below it
  const Lines cd_set = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH",
                        "CDMAINDESCINDEX CD.DSC", "MAILER XENIA"};
  struct Case {
    const char* tempdir_line;
    std::string listed;  // the line, or "" for a staged copy below STAGE/1
    bool staged;
  } cases[] = {
      {"TEMPDIR STAGE", "", true},
      {"", "+" + host("CDROM/SUB/CD.ZIP"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempdir_line);
    s_.write("VARNEK.LOG", "");
    std::filesystem::remove_all(s_.path("STAGE/1"));
    config_ = cd_set;
    config_.push_back(c.tempdir_line);
    ProgramResult r = call({"CD.ZIP"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines lines = listed();
    ASSERT_EQ(lines.size(), 1u);
    std::string staged = staged_copy(lines[0], "^", "STAGE/1");
    EXPECT_EQ(!staged.empty(), c.staged) << lines[0];
    if (c.staged) {
      EXPECT_EQ(staged.substr(staged.rfind('/')), "/CD.ZIP");
      EXPECT_EQ(s_.read(staged), std::string("cd\0bytes\r\n", 10));
    } else {
      EXPECT_EQ(lines[0], c.listed);
      EXPECT_FALSE(s_.exists("STAGE/1"));
    }
    EXPECT_EQ(sent_rows(), Lines{"CD.ZIP              10  von CD"});
    Lines tail = log_tail();
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[1], "+ (Sende        10) CDROM\\SUB\\CD.ZIP");
  }
}

}  // namespace

// A set that tolvik replaces during the call (here a service program,
// run before the index passes, renames a new set into place): the pass
// reads the set it began with whole, its main records with their own
// areas and descriptions, never the new set's records under old numbers.
TEST_F(ServedPassesE2E, ASetReplacedDuringTheCallIsReadWhole) {
  write_set("HD", {{"ALT\\", "", 1}, {"ZU\\", "GEHEIM", 1}},
            {{"FOO.ZIP", 1, "alte Beschreibung"}, {"BAR.ZIP", 1, "alt bar"}});
  write_set("NEU", {{"NEU\\", "", 1}}, {{"BAR.ZIP", 1, "neu bar"}, {"FOO.ZIP", 1, "neu foo"}});
  file("ALT/FOO.ZIP", 3);
  file("ALT/BAR.ZIP", 4);
  file("NEU/FOO.ZIP", 5);
  file("NEU/BAR.ZIP", 6);
  s_.write("SWAP.SH",
           "#!/bin/sh\nmv NEU.IDX HD.IDX && mv NEU.PTH HD.PTH && mv NEU.DSC HD.DSC\n");
  std::filesystem::permissions(s_.path("SWAP.SH"), std::filesystem::perms::owner_all);
  config_ = {"SERVICE SWAP SWAP.SH"};
  ProgramResult r = call({"SWAP", "FOO.ZIP", "BAR.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  ASSERT_FALSE(s_.exists("NEU.IDX"));  // the set was replaced before the pass

  EXPECT_EQ(listed(), (Lines{host("ALT/FOO.ZIP"), host("ALT/BAR.ZIP")}));
  std::string report = body();
  EXPECT_NE(report.find("FOO.ZIP              3  alte Beschreibung\r\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("BAR.ZIP              4  alt bar\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("neu"), std::string::npos) << report;

  // The next call reads the new set.
  s_.write("call.rsp", "");
  config_ = {};
  r = call({"FOO.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{host("NEU/FOO.ZIP")}));
}

// A file is found in its area's directory whatever the case of either on
// disk, and the response list names it as it stands on disk: under the
// name as written, or the one entry that differs from it in case only.
TEST_F(ServedPassesE2E, SentFilesAreListedByTheirNamesOnDisk) {
  write_set("HD", {{"AREA\\", "", 1}, {"Other\\", "", 1}},
            {{"FOO.ZIP", 1, "f"}, {"BAR.ZIP", 1, "b"}, {"BAZ.ZIP", 2, "z"}, {"GONE.ZIP", 2, "g"}});
  file("area/FOO.ZIP", 1);
  file("area/bar.zip", 2);
  file("OTHER/Baz.Zip", 3);
  ProgramResult r = call({"FOO.ZIP", "BAR.ZIP", "BAZ.ZIP", "GONE.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{host("area/FOO.ZIP"), host("area/bar.zip"), host("OTHER/Baz.Zip")}));
  EXPECT_NE(r.out.find("Err:     File Other\\GONE.ZIP nicht vorhanden !"), std::string::npos)
      << r.out;
}
