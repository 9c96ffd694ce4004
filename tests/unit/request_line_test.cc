// Tests of the request-line grammar: update time, password part, special entries.
#include "varnek/requests/request_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnek/records/request_tables.h"
#include "varnek/requests/request_loop.h"
#include "varnek/run/run.h"

namespace {

TEST(RequestLineTest, UpdateTimeIsTakenOffTheEnd) {
  struct Case {
    const char* line;
    const char* left;
    bool newer_only;
    int64_t since;
  } cases[] = {
      {"FOO.ZIP +1700000000", "FOO.ZIP", true, 1700000000},
      {"FOO.ZIP -1700000000", "FOO.ZIP", false, 0},
      {"SEC2.ZIP !GEHEIM +123", "SEC2.ZIP !GEHEIM", true, 123},
      {"FOO.ZIP   +5", "FOO.ZIP", true, 5},  // every blank before it goes
      {"FOO.ZIP +0", "FOO.ZIP", true, 0},
      {"FOO.ZIP +99999999999999999999999", "FOO.ZIP", true, INT64_MAX},
      {"FOO.ZIP +1 +2", "FOO.ZIP +1", true, 2},  // only the last one
      // Not a time: no digits, no blank, no sign, or more after the digits.
      {"FOO.ZIP +", "FOO.ZIP +", false, 0},
      {"FOO.ZIP+123", "FOO.ZIP+123", false, 0},
      {"FOO.ZIP 123", "FOO.ZIP 123", false, 0},
      {"FOO.ZIP +12X", "FOO.ZIP +12X", false, 0},
      {"FOO.ZIP\t+12", "FOO.ZIP\t+12", false, 0},
      {"+123", "+123", false, 0},
      {"FILE123", "FILE123", false, 0},
      {"", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    UpdateTime time = take_update_time(line);
    EXPECT_EQ(line, c.left);
    EXPECT_EQ(time.newer_only, c.newer_only);
    EXPECT_EQ(time.since, c.since);
  }
}

// The time is gone before the other rules see the line, and the first
// line of a request gives its time.
TEST(RequestLineTest, RequestListSeesLinesWithoutTheirTime) {
  ::Run run;
  for (const char* piece : {"sec2.zip !geheim +123\r\n", "foo.zip +50\n", "c:bar +1\n",
                            "foo.zip +70\n", "foo.zip -9\n", "all,x +3\n", "baz.zip\n"}) {
    accept_request_line(run, piece);
  }
  EXPECT_EQ(line_texts(run.tables.accepted_lines),
            (std::vector<std::string>{"SEC2.ZIP !GEHEIM", "FOO.ZIP", "FOO.ZIP", "FOO.ZIP",
                                      "ALL", "BAZ.ZIP"}));
  build_distinct_requests(run);
  const std::vector<Request>& requests = run.tables.requests;
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].report_name, "SEC2.ZIP !GEHEIM");
  EXPECT_TRUE(requests[0].update.newer_only);
  EXPECT_EQ(requests[0].update.since, 123);
  EXPECT_EQ(requests[1].match_name, "FOO.ZIP");
  EXPECT_TRUE(requests[1].update.newer_only);
  EXPECT_EQ(requests[1].update.since, 50);
  // "ALL,X +3": the comma cut comes after the time was taken.
  EXPECT_EQ(requests[2].report_name, "ALL");
  EXPECT_TRUE(requests[2].update.newer_only);
  EXPECT_FALSE(requests[3].update.newer_only);
}

// The password part begins at the first blank followed by "!"; a "!"
// without a blank before it belongs to the name.
TEST(RequestLineTest, PasswordPartIsSplitAtTheFirstBlankAndBang) {
  const std::string p45(45, 'P');
  struct Case {
    const char* what;
    std::string text;
    std::string name;      // without_password, and what take_password leaves
    std::string password;  // what take_password returns
    bool has;
  } cases[] = {
      {"plain", "FOO.ZIP", "FOO.ZIP", "", false},
      {"password", "FOO.ZIP !PW", "FOO.ZIP", "PW", true},
      {"only the first mark", "A !B !C", "A", "B !C", true},
      {"bang without blank", "FOO!PW", "FOO!PW", "", false},
      {"empty password", "FOO !", "FOO", "", true},
      {"blanks before", "FOO  !PW", "FOO ", "PW", true},
      {"cut to its width", "FOO !" + p45, "FOO", p45.substr(0, kMaxRequestPassword), true},
      {"mark first", " !PW", "", "PW", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(has_password(c.text), c.has);
    EXPECT_EQ(without_password(c.text), c.name);
    std::string text = c.text;
    EXPECT_EQ(take_password(text), c.password);
    EXPECT_EQ(text, c.has ? c.name : c.text);
  }
}

// A line that begins with a name in double quotes requests that name,
// blanks and all, with the password and the time after it; any other line
// is read as without quotes. "Cut" is the request after every cut a try
// makes, "password" what the passes take as its password, "shown" the
// line in the request echo.
TEST(RequestLineTest, QuotedNames) {
  struct Case {
    const char* raw;
    std::string text;  // the accepted line; empty: not kept
    bool quoted;
    std::string cut;
    std::string password;
    std::string shown;
    bool newer_only;
  } cases[] = {
      {"\"my file.lha\" !pw +123", "\"MY FILE.LHA\" !PW", true, "MY FILE.LHA", "PW",
       "\"MY FILE.LHA\"", true},
      {"  \"my file.lha\"  ", "\"MY FILE.LHA\"", true, "MY FILE.LHA", "", "\"MY FILE.LHA\"",
       false},
      {"\"a !b.zip\" !pw", "\"A !B.ZIP\" !PW", true, "A !B.ZIP", "PW", "\"A !B.ZIP\"", false},
      {"\"a, b.zip\" !pw,x", "\"A, B.ZIP\" !PW", true, "A, B.ZIP", "PW", "\"A, B.ZIP\"",
       false},
      {"\"a b\" mehr !pw -5", "\"A B\" MEHR !PW", true, "A B", "PW", "\"A B\" MEHR", false},
      {"\"foo.zip\"\t!pw", "\"FOO.ZIP\"\t!PW", true, "FOO.ZIP", "", "\"FOO.ZIP\"\t!PW",
       false},
      // Read as without quotes: left open, more after the closing quote,
      // nothing in them, no blank before the password.
      {"\"my file.lha !pw", "\"MY FILE.LHA !PW", false, "\"MY", "PW", "\"MY FILE.LHA", false},
      {"\"my\"x.zip !pw", "\"MY\"X.ZIP !PW", false, "\"MY\"X.ZIP", "PW", "\"MY\"X.ZIP",
       false},
      {"\"\" !pw", "\"\" !PW", false, "\"\"", "PW", "\"\"", false},
      {"\"my file.lha\"!pw", "\"MY FILE.LHA\"!PW", false, "\"MY", "", "\"MY FILE.LHA\"!PW",
       false},
      {"plain.zip !pw", "PLAIN.ZIP !PW", false, "PLAIN.ZIP", "PW", "PLAIN.ZIP", false},
      // What is not kept without quotes is not kept in them.
      {"\"c:x y.zip\"", "", false, "", "", "", false},
      {"\"..\\x y.zip\"", "", false, "", "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string line;
    UpdateTime time;
    ASSERT_EQ(request_line_of(c.raw, line, time), !c.text.empty());
    if (c.text.empty()) continue;
    EXPECT_EQ(line, c.text);
    EXPECT_EQ(time.newer_only, c.newer_only);
    EXPECT_EQ(without_password(line), c.shown);
    Request request = request_of_line(line);
    EXPECT_EQ(request.quoted, c.quoted);
    EXPECT_EQ(request_settled(request), c.quoted || line.find(' ') == std::string::npos);
    std::string password =
        request.quoted ? request.password : take_password(request.report_name);
    while (cut_request(request)) {
    }
    EXPECT_EQ(request.match_name, c.cut);
    EXPECT_EQ(password, c.password);
    if (c.quoted) {
      EXPECT_EQ(request.report_name, c.cut);
    }
  }
}

// A special entry's name ends at its first blank; the target of a magic or
// mail entry stands after it, before the password part, with the blanks
// around it cut; a service command is the rest of the entry trimmed, and
// its password part is looked for in that.
TEST(RequestLineTest, SpecialEntriesCarryTheirTargetCut) {
  const std::string p45(45, 'Q');
  struct Case {
    const char* what;
    std::string text;
    bool service;
    std::vector<std::string> split;  // name, shown, target, password; empty: none
  } cases[] = {
      {"plain", "FILES C:\\A.TXT", false, {"FILES", "FILES C:\\A.TXT", "C:\\A.TXT", ""}},
      {"white space before", "FILES  \t C:\\A.TXT", false,
       {"FILES", "FILES  \t C:\\A.TXT", "C:\\A.TXT", ""}},
      {"password", "FILES C:\\A.TXT !PW", false, {"FILES", "FILES C:\\A.TXT", "C:\\A.TXT", "PW"}},
      {"blanks before the password", "FILES C:\\A.TXT   !PW", false,
       {"FILES", "FILES C:\\A.TXT", "C:\\A.TXT", "PW"}},
      {"password cut", "FILES X !" + p45, false,
       {"FILES", "FILES X", "X", p45.substr(0, kMaxRequestPassword)}},
      {"password at the name", "FILES !PW", false, {"FILES", "FILES", "", "PW"}},
      {"no blank", "FILES", false, {}},
      {"no blank, service", "FILES", true, {}},
      {"service", "INFO  C:\\BIN\\INFO  !PW", true,
       {"INFO", "INFO  C:\\BIN\\INFO", "C:\\BIN\\INFO", "PW"}},
      // Trimmed first, the command no longer holds the blank before "!".
      {"service, password at the name", "INFO  !PW", true, {"INFO", "INFO", "!PW", ""}},
      {"service, second mark", "INFO !A X !B", true, {"INFO", "INFO", "!A X", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpecialEntry entry;
    bool split = c.service ? service_entry_of(c.text, entry) : special_entry_of(c.text, entry);
    ASSERT_EQ(split, !c.split.empty());
    if (!split) continue;
    EXPECT_EQ((std::vector<std::string>{entry.name, entry.shown, entry.target, entry.password}),
              c.split);
  }
}

}  // namespace
