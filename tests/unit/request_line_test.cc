// Tests of the update time at the end of a request line.
#include "varnek/requests/request_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(requests[0].request, "SEC2.ZIP !GEHEIM");
  EXPECT_TRUE(requests[0].update.newer_only);
  EXPECT_EQ(requests[0].update.since, 123);
  EXPECT_EQ(requests[1].match_name, "FOO.ZIP");
  EXPECT_TRUE(requests[1].update.newer_only);
  EXPECT_EQ(requests[1].update.since, 50);
  // "ALL,X +3": the comma cut comes after the time was taken.
  EXPECT_EQ(requests[2].request, "ALL");
  EXPECT_TRUE(requests[2].update.newer_only);
  EXPECT_FALSE(requests[3].update.newer_only);
}

}  // namespace
