// End-to-end: the bound on the requests of a call that are tried on every record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Stands in the report while the configuration has no TEXTLIMOPEN line; the case that sets one
// expects its own text instead.
constexpr char kReason[] = "Zu viele Muster mit * oder ? vorn";

// Cuts each row at its first blank. A row without a blank is kept whole, because find then gives
// npos. File names with blanks would be cut short, so the set below has none.
Lines names_of(const Lines& rows) {
  Lines names;
  for (const std::string& row : rows) names.push_back(row.substr(0, row.find(' ')));
  return names;
}

// The report row of a request refused for a reason: its name in 14 columns.
std::string row(const std::string& name, const std::string& reason) {
  // "?.ZIP" has 5 characters and gets 9 blanks. A name of 14 or more gets none; the size check
  // keeps the unsigned subtraction from wrapping round.
  return name + std::string(name.size() < 14 ? 14 - name.size() : 0, ' ') + reason;
}

class OpenPatternsE2E : public served::ServedCall {
 protected:
  void SetUp() override {
    ServedCall::SetUp();
    // The index set and the loop that makes the files on disk have to name the same five files.
    write_set("HD", {{"AREA\\", "", 1}},
              {{"A.ZIP", 1, "a"},
               {"B.ZIP", 1, "b"},
               {"C.TXT", 1, "c"},
               {"QWERT1.ZIP", 1, "q"},
               {"QWERT2.ZIP", 1, "q"}});
    for (const char* name :
         {"AREA/A.ZIP", "AREA/B.ZIP", "AREA/C.TXT", "AREA/QWERT1.ZIP", "AREA/QWERT2.ZIP"}) {
      file(name, 10);
    }
  }

  // The log lines of refused patterns.
  Lines max_open_lines() const {
    Lines lines;
    for (const std::string& line : log_tail()) {
      if (line.find("(Max Open)") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

TEST_F(OpenPatternsE2E, PatternsBeyondTheBoundAreRefusedTheOthersServed) {
  // The expected files stand in index order, not in the order of the requests. In the first case
  // *.ZIP and ?.TXT use up the bound of 2, so *.ZI? and ?.ZIP are refused although files would
  // match them.
  struct Case {
    const char* what;
    Lines config;
    Lines requests;
    Lines sent;
    Lines refusals;
  } cases[] = {
      {"two of four",
       {"MAXOPENPATTERNS 2"},
       {"*.ZIP", "?.TXT", "*.ZI?", "?.ZIP"},
       {"A.ZIP", "B.ZIP", "C.TXT", "QWERT1.ZIP", "QWERT2.ZIP"},
       {row("*.ZI?", kReason), row("?.ZIP", kReason)}},
      {"plain names and patterns with a lead are never counted",
       {"MAXOPENPATTERNS 1"},
       {"*.TXT", "A.ZIP", "B.ZIP", "QWERT1.*", "?.ZIP", "QWERT2.ZI?", "Q*.LZH"},
       {"A.ZIP", "B.ZIP", "C.TXT", "QWERT1.ZIP", "QWERT2.ZIP"},
       {row("?.ZIP", kReason), row("Q*.LZH", "Nicht gefunden")}},
      {"0 is no bound", {"MAXOPENPATTERNS 0"}, {"*.TXT", "?.ZIP"},
       {"A.ZIP", "B.ZIP", "C.TXT"}, {}},
      {"below 0 is no bound", {"MAXOPENPATTERNS -3"}, {"*.TXT", "?.ZIP"},
       {"A.ZIP", "B.ZIP", "C.TXT"}, {}},
      {"shown without password and blank",
       {"MAXOPENPATTERNS 1"},
       {"*.TXT", "?.ZIP !GEHEIM", "?.ZI? MEHR"},
       {"C.TXT"},
       {row("?.ZIP", kReason), row("?.ZI?", kReason)}},
      {"one refused by name is not counted",
       {"MAXOPENPATTERNS 1", "NOREQUEST *.TXT"},
       {"*.TXT", "?.ZIP", "*.Z*"},
       {"A.ZIP", "B.ZIP"},
       {row("*.TXT", "Gesperrt"), row("*.Z*", kReason)}},
      {"own reason text",
       {"MAXOPENPATTERNS 1", "TEXTLIMOPEN Zu viele offene Muster"},
       {"*.TXT", "?.ZIP"},
       {"C.TXT"},
       {row("?.ZIP", "Zu viele offene Muster")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty log, or max_open_lines would also find the lines of the case
    // before.
    s_.write("VARNEK.LOG", "");
    config_ = c.config;
    // A limit of 100 files is far above the five in the set, so it cannot be what keeps a file
    // back.
    config_.push_back("KLIMITFILES * 100");
    ProgramResult r = call(c.requests);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(names_of(sent_rows()), c.sent);
    EXPECT_EQ(refusal_rows(), c.refusals);
    // What was sent is listed for the mailer, and nothing else.
    Lines listed = response();
    // The one line more is the reply packet: five files sent make six lines.
    EXPECT_EQ(listed.size(), c.sent.size() + 1);
    Lines logged;
    for (const std::string& refusal : c.refusals) {
      // Only refusals by the bound are logged as Max Open and shown on the console. "Gesperrt" and
      // "Nicht gefunden" rows are passed over.
      if (refusal.find(kReason) == std::string::npos &&
          refusal.find("offene Muster") == std::string::npos) {
        continue;
      }
      // The log keeps the name padded to 14 columns, so the trailing blanks are part of the
      // comparison.
      std::string name = refusal.substr(0, 14);
      logged.push_back("- (Max Open) " + name);
      EXPECT_NE(r.out.find("\nMaxOpen  " + refusal), std::string::npos) << r.out;
    }
    EXPECT_EQ(max_open_lines(), logged);
  }
}

TEST_F(OpenPatternsE2E, TheDefaultBoundAppliesWithoutTheKey) {
  // The default lets 200 such patterns through: the 201st is refused.
  Lines requests = {"*.TXT"};
  // Together with *.TXT these make 200 patterns. The 199 match no file but still count, which
  // makes ?.ZIP the 201st; the plain name after it is served all the same.
  for (int i = 0; i < 199; ++i) requests.push_back("*.X" + std::to_string(i));
  requests.push_back("?.ZIP");
  requests.push_back("QWERT1.ZIP");
  config_ = {"KLIMITFILES * 100"};
  ProgramResult r = call(requests);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(names_of(sent_rows()), (Lines{"C.TXT", "QWERT1.ZIP"}));
  Lines refusals = refusal_rows();
  // The 199 patterns that found nothing and the one beyond the bound.
  ASSERT_EQ(refusals.size(), 200u);
  EXPECT_EQ(refusals[0], row("*.X0", "Nicht gefunden"));
  EXPECT_EQ(refusals[198], row("*.X198", "Nicht gefunden"));
  EXPECT_EQ(refusals[199], row("?.ZIP", kReason));
  EXPECT_EQ(max_open_lines(), (Lines{"- (Max Open) ?.ZIP         "}));
  // Refused requests count as files not sent.
  EXPECT_EQ(footer(), "ENDE 2/200/0/1");
}

}  // namespace
