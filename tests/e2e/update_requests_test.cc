// End-to-end update requests: request lines that end in +T or -T.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using served::ServedCall;

using Lines = std::vector<std::string>;

// Files of two areas with known times; the second area has a password.
class UpdateRequestsE2E : public ServedCall {
 protected:
  // NEW.ZIP and OLD.ZIP end up 100000000 seconds apart, so a request time between the two, such as
  // 1650000000, lets one go out and holds the other back.
  void SetUp() override {
    ServedCall::SetUp();
    // The number in each file row picks its area, counted from 1: SEC2.ZIP has 2 and so belongs to
    // SECRET, which needs the password GEHEIM.
    write_set("HD", {{"AREA\\", "", 1}, {"SECRET\\", "GEHEIM", 1}},
              {{"NEW.ZIP", 1, "neu"}, {"OLD.ZIP", 1, "alt"}, {"SEC2.ZIP", 2, "geheim"}});
    file("AREA/NEW.ZIP", 10);
    file("AREA/OLD.ZIP", 20);
    file("SECRET/SEC2.ZIP", 30);
    // The times are set after the files are written, since writing a file gives it the current
    // time.
    s_.set_mtime("AREA/NEW.ZIP", 1700000000);
    s_.set_mtime("AREA/OLD.ZIP", 1600000000);
    s_.set_mtime("SECRET/SEC2.ZIP", 1700000000);
  }
};

TEST_F(UpdateRequestsE2E, NewerFilesAreSentOthersAreReportedNotNewer) {
  // NEW.ZIP is one second later than its request time and goes out; OLD.ZIP has exactly the time
  // asked for and is held back.
  ProgramResult r = call({"new.zip +1699999999", "old.zip +1600000000",
                          "sec2.zip !GEHEIM +123", "old.zip -1500000000"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The echo and the log show the lines without their time; the last
  // line is the same request as the second, with the time of the second.
  EXPECT_NE(body().find(served::crlf("\n  -->  NEW.ZIP\n  -->  OLD.ZIP\n  -->  SEC2.ZIP"
                                     "\n  -->  OLD.ZIP\n")),
            std::string::npos)
      << body();
  EXPECT_EQ(listed(), (Lines{host("AREA/NEW.ZIP"), host("SECRET/SEC2.ZIP")}));
  // OLD.ZIP is requested twice but refused once: the repeated line with -1500000000 adds neither a
  // file nor a second row.
  EXPECT_EQ(refusal_rows(), Lines{"OLD.ZIP       Keine neuere Version"});
  EXPECT_EQ(footer(), "ENDE 2/1/0/1");
  EXPECT_EQ(log_tail(),
            (Lines{"+ (Frec) NEW.ZIP", "+ (Frec) OLD.ZIP", "+ (Frec) SEC2.ZIP",
                   "+ (Frec) OLD.ZIP", "+ (Sende        10) AREA\\NEW.ZIP",
                   "+ (Sende        30) SECRET\\SEC2.ZIP", "+ (NotNewer) OLD.ZIP       ",
                   "+ Varnek V1.02b" VARNEK_TARGET_TAG " Gamma End", ""}));
  EXPECT_NE(r.out.find("\nNotNewer OLD.ZIP       Keine neuere Version\n"), std::string::npos)
      << r.out;
}

TEST_F(UpdateRequestsE2E, TimesAgainstFilesPasswordsAndSpecialNames) {
  struct Case {
    const char* what;
    Lines config;
    Lines requests;
    Lines listed;   // relative to the scratch directory
    Lines refused;  // refusal rows
  } cases[] = {
      {"later", {}, {"NEW.ZIP +1699999999"}, {"AREA/NEW.ZIP"}, {}},
      {"equal", {}, {"NEW.ZIP +1700000000"}, {}, {"NEW.ZIP       Keine neuere Version"}},
      {"earlier", {}, {"NEW.ZIP +1800000000"}, {}, {"NEW.ZIP       Keine neuere Version"}},
      {"minus is ignored", {}, {"OLD.ZIP -1800000000"}, {"AREA/OLD.ZIP"}, {}},
      {"no time", {}, {"OLD.ZIP"}, {"AREA/OLD.ZIP"}, {}},
      {"own text", {"TEXTNOTNEWER Nicht neuer als Deine"}, {"OLD.ZIP +1600000001"}, {},
       {"OLD.ZIP       Nicht neuer als Deine"}},
      {"password with time", {}, {"SEC2.ZIP !GEHEIM +1"}, {"SECRET/SEC2.ZIP"}, {}},
      {"wrong password with time", {}, {"SEC2.ZIP !FALSCH +1"}, {},
       {"SEC2.ZIP      Falsches Passwort"}},
      {"password before age", {}, {"SEC2.ZIP +1800000000"}, {},
       {"SEC2.ZIP      Falsches Passwort"}},
      {"wildcard", {}, {"???.ZIP +1650000000"}, {"AREA/NEW.ZIP"},
       {"???.ZIP       Keine neuere Version"}},
      {"first time wins", {}, {"OLD.ZIP +1600000001", "OLD.ZIP +1"}, {},
       {"OLD.ZIP       Keine neuere Version"}},
      {"magic ignores time", {"MAGIC ALT AREA\\OLD.ZIP"}, {"ALT +1800000000"},
       {"AREA/OLD.ZIP"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaced whole for each case, so that a line such as TEXTNOTNEWER does not carry over into
    // the next one.
    config_ = c.config;
    ProgramResult r = call(c.requests);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines expected;
    for (const std::string& name : c.listed) expected.push_back(host(name));
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(refusal_rows(), c.refused);
  }
}

// An older copy sends nothing, so that FIRSTSEND still lets a newer copy
// on CD go out.
TEST_F(UpdateRequestsE2E, FirstsendStillTriesTheCdAfterAnOlderCopy) {
  config_ = {"FIRSTSEND", "CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH",
             "CDMAINDESCINDEX CD.DSC"};
  // The CD index lists the same name as the hard-disk one, so a single request can meet both
  // copies.
  write_set("CD", {{"CDROM\\", "", 1}}, {{"OLD.ZIP", 1, "neuer"}});
  file("CDROM/OLD.ZIP", 40);
  s_.set_mtime("CDROM/OLD.ZIP", 1700000000);
  // The time lies between the hard-disk copy (1600000000) and the CD copy (1700000000), so only
  // the latter is new enough.
  ProgramResult r = call({"OLD.ZIP +1650000000"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), Lines{host("CDROM/OLD.ZIP")});
  // The hard-disk copy that was too old leaves no refusal row once the CD copy is sent.
  EXPECT_EQ(refusal_rows(), Lines{});
}

}  // namespace
