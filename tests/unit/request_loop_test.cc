// Tests of the request list rules: accepted lines, distinct requests and the cuts before each try.
#include "varnek/requests/request_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnek/requests/request_line.h"
#include "varnek/run/run.h"

namespace {

using Lines = std::vector<std::string>;

// Each piece goes through accept_request_line on a Run of its own, so a dropped line shows as an
// empty accepted_lines and no earlier case can hide it.
TEST(RequestLoopTest, RequestLinesAreTrimmedFilteredUpperCasedAndCut) {
  struct Case {
    const char* piece;
    const char* kept;  // nullptr: dropped
  } cases[] = {
      {"foo.zip\n", "FOO.ZIP"},
      {" \t foo.zip  \r\n", "FOO.ZIP"},
      {"foo.zip\t\n", "FOO.ZIP\t"},  // a tab at the end stays
      {"allfiles,xyz\n", "ALLFILES"},
      {",xyz\n", ""},                 // kept, and never a request
      {"f\x84hre.zip !pw\n", "F\x8EHRE.ZIP !PW"},
      {"c:foo.zip\n", nullptr},
      {"dir\\foo.zip\n", nullptr},
      {"a,b:c\n", nullptr},  // dropped before the comma cut
      {"   \r\n", nullptr},
      {"\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.piece);
    ::Run run;
    accept_request_line(run, c.piece);
    // Dropped and empty are different results: ",xyz" is cut at its comma to "" and still stored
    // as one line.
    if (c.kept == nullptr) {
      EXPECT_TRUE(run.tables.accepted_lines.empty());
    } else {
      EXPECT_EQ(line_texts(run.tables.accepted_lines), Lines{c.kept});
    }
  }
}

TEST(RequestLoopTest, DistinctRequestsInOrder) {
  ::Run run;
  // The list is filled directly, without the filter. The empty line is skipped and two repeats
  // fall away, so six lines give three requests, ordered by first appearance. The password part
  // counts in the comparison, which keeps "FILE.ZIP" and "FILE.ZIP !PW" apart.
  run.tables.accepted_lines = {{"FILE.ZIP"}, {""}, {"FILE.ZIP !PW"}, {"FILE.ZIP"}, {"A"}, {"FILE.ZIP !PW"}};
  build_distinct_requests(run);
  ASSERT_EQ(run.tables.requests.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    const Request& r = run.tables.requests[k];
    EXPECT_EQ(r.report_name, (Lines{"FILE.ZIP", "FILE.ZIP !PW", "A"}[k]));
    EXPECT_EQ(r.match_name, r.report_name);
    EXPECT_EQ(r.outcome, RequestOutcome::kNotSend);
  }
}

TEST(RequestLoopTest, CutsBeforeEachTry) {
  struct Case {
    const char* line;
    Lines after;  // request, match_name after the first and the second cut
  } cases[] = {
      {"FOO BAR !PW", {"FOO BAR !PW", "FOO BAR", "FOO", "FOO"}},
      {"FOO !PW", {"FOO !PW", "FOO", "FOO !PW", "FOO"}},
      {"FOO BAR X", {"FOO", "FOO", "FOO", "FOO"}},
      {"FOO", {"FOO", "FOO", "FOO", "FOO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Request r;
    r.report_name = r.match_name = c.line;
    // Cutting a password shortens match_name alone; cutting at a blank shortens both names. "FOO
    // BAR !PW" thus keeps its report_name at first, and the second cut makes both "FOO".
    cut_request(r);
    EXPECT_EQ((Lines{r.report_name, r.match_name}), (Lines{c.after[0], c.after[1]}));
    cut_request(r);
    EXPECT_EQ((Lines{r.report_name, r.match_name}), (Lines{c.after[2], c.after[3]}));
    // False means nothing is left to cut, which is what ends a loop over cut_request.
    EXPECT_FALSE(cut_request(r));
  }
}

}  // namespace
