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
    EXPECT_EQ(run.tables.requests[1].report_name,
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

// With a long-name index configured, every pattern that begins with "*" or
// "?" is matched against every long name: it counts also without an 8.3
// form. Without the key the table above holds.
TEST(OpenPatternsTest, WithLongNamesEveryLeadingWildcardCounts) {
  struct Case {
    std::string request;
    bool counted;
  } cases[] = {
      {"*1.ZIP", true},          // no 8.3 form
      {"?ABCDEFGHIJ.TAR.GZ", true},
      {"*.ZIP", true},
      {"*1.ZIP !GEHEIM", true},
      {"A*1.ZIP", false},        // a lead: looked up by it
      {"INFOZIP-3.0.TAR.GZ", false},
      {".*", false},
      {"GEHEIM *1.ZIP", false},  // cut to its first word
  };
  for (const char* key : {"hd", "cd"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(key) + " " + c.request);
      ::Run run;
      run.settings.maxopenpatterns = 1;
      (std::string(key) == "hd" ? run.settings.hd : run.settings.cd).long_index = "X.LNG";
      for (const std::string& text : {std::string("*.TXT"), c.request}) {
        run.tables.requests.push_back(Request{text, text, RequestOutcome::kNotSend, "", {}});
      }
      refuse_open_patterns(run);
      EXPECT_EQ(run.tables.requests[1].outcome,
                c.counted ? RequestOutcome::kMaxOpen : RequestOutcome::kNotSend);
    }
  }
}

// The passes take further counts from what refuse_open_patterns left: each
// request once for the whole call, nothing for one it let through.
TEST(OpenPatternsTest, ThePassesShareTheBoundOfTheCall) {
  struct Case {
    const char* what;
    int32_t bound;
    std::vector<std::size_t> takes;  // requests asked for, in this order
    std::vector<bool> given;
  } cases[] = {
      // *.A, ?.B and ?.C hold three of the bound; L*1 takes the fourth.
      {"what is left", 4, {2, 3, 4}, {true, false, false}},
      {"a request counts once", 4, {2, 2, 3}, {true, true, false}},
      {"one let through before holds its count", 4, {0, 1, 5, 2, 0}, {true, true, true, true, true}},
      {"used up before the passes", 3, {2}, {false}},
      {"more before the passes than the bound", 2, {2}, {false}},
      {"0 is no bound", 0, {2, 3, 4, 5}, {true, true, true, true}},
      {"below 0 is no bound", -2, {2, 3}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::Run run;
    run.settings.maxopenpatterns = c.bound;
    run.settings.hd.long_index = "HD.LNG";
    for (const char* text : {"*.A", "?.B", "L*1", "L*2", "L*3", "?.C"}) {
      run.tables.requests.push_back(Request{text, text, RequestOutcome::kNotSend, "", {}});
    }
    refuse_open_patterns(run);
    OpenPatternBound bound;
    bound.start(run);
    for (std::size_t i = 0; i < c.takes.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bound.take(run, c.takes[i]), c.given[i]);
    }
  }
}

}  // namespace
