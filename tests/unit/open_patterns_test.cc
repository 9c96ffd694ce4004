// Tests of the bound on the requests of a call that are tried on every record.
#include "varnek/requests/open_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnek/run/run.h"

namespace {

// Which requests count against the bound: with a bound of 1 and a counted
// pattern first, a request that counts is refused, one that does not stays.
TEST(OpenPatternsTest, OnlyPatternsWithoutAFixedBeginningCount) {
  struct Case {
    std::string request;
    bool counted;
  } cases[] = {
      {"*.ZIP", true},
      {"?OO.ZIP", true},
      {"*X12*", true},
      {"*A*B*C*N*.?*", true},  // the form is full before the dot
      {"*.ZIP !GEHEIM", true},
      {"?.ZIP MEHR", true},
      {"FOO.ZIP", false},
      {"A*", false},
      {"A?B.*", false},
      {"QWERT*.ZIP", false},
      {".*", false},          // a form of blanks: names beginning with a dot
      {"*1.ZIP", false},      // no 8.3 form: it matches nothing
      {"GEHEIM *.ZIP", false},  // cut to its first word, a plain name
      {"========.===", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ::Run run;
    run.settings.maxopenpatterns = 1;
    for (const std::string& text : {std::string("*.TXT"), c.request}) {
      run.tables.requests.push_back(Request{text, text, RequestOutcome::kNotSend, "", {}});
    }
    refuse_open_patterns(run);
    EXPECT_EQ(run.tables.requests[0].outcome, RequestOutcome::kNotSend);
    EXPECT_EQ(run.tables.requests[1].outcome,
              c.counted ? RequestOutcome::kMaxOpen : RequestOutcome::kNotSend);
    // The refused request is shown as a try would have cut it; the password
    // goes with the refusal list.
    EXPECT_EQ(run.tables.requests[1].request,
              c.request == "?.ZIP MEHR" ? std::string("?.ZIP") : c.request);
  }
}

TEST(OpenPatternsTest, TheFirstWithinTheBoundAreKeptInRequestOrder) {
  struct Case {
    const char* what;
    int32_t bound;
    std::vector<std::string> norequest;
    std::vector<bool> refused;  // of *.A, B.ZIP, ?.B, *.C, ?.D
  } cases[] = {
      {"two", 2, {}, {false, false, false, true, true}},
      {"as many as there are", 4, {}, {false, false, false, false, false}},
      {"0 is no bound", 0, {}, {false, false, false, false, false}},
      {"below 0 is no bound", -1, {}, {false, false, false, false, false}},
      {"a name never sent is not counted", 2, {"?.B"}, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::Run run;
    run.settings.maxopenpatterns = c.bound;
    run.settings.norequest = c.norequest;
    for (const char* text : {"*.A", "B.ZIP", "?.B", "*.C", "?.D"}) {
      run.tables.requests.push_back(Request{text, text, RequestOutcome::kNotSend, "", {}});
    }
    // A request a special name took is no longer a pattern of the call.
    run.tables.requests.push_back(Request{"*.E", kServedMarker, RequestOutcome::kDone, "", {}});
    refuse_open_patterns(run);
    for (std::size_t k = 0; k < c.refused.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(run.tables.requests[k].outcome,
                c.refused[k] ? RequestOutcome::kMaxOpen : RequestOutcome::kNotSend);
    }
    EXPECT_EQ(run.tables.requests.back().outcome, RequestOutcome::kDone);
  }
}

}  // namespace
