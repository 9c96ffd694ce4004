// Tests of the caller policy: classification, address patterns, limits.
#include "varnek/session/policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "varnek/records/macro_table.h"
#include "varnek/run/run.h"

TEST(PolicyTest, PrepareAddressPatternsCutsTheFirstTailThatOccurs) {
  struct Case {
    std::string entry, pattern;
  } cases[] = {
      {"2:*/*.*", "2:"},
      {"2:999/*.*", "2:999/"},
      {"2:999/999.*", "2:999/999."},
      {"2:999/999", "2:999/999"},
      {"*:*/*.*", "*:"},          // the "*" before the tail stays
      {"2:*", "2:*"},             // no tail in exactly this form
      {"2:*/5.*", "2:*/5."},      // ".*" is the only tail here
      {"2:1/*.*.*", "2:1/"},      // "/*.*" wins over the later ".*"
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    std::vector<std::string> list{c.entry};
    // The list is rewritten in place, so the result is read back from the same element.
    prepare_address_patterns(list);
    EXPECT_EQ(list[0], c.pattern);
  }
}

// Entries go in as a user writes them, because check_caller_address prepares the list itself
// before comparing. "2:999/5.*" becomes "2:999/5.", so 2:999/5.0 matches and 2:999/5 does not.
// "2:999/5" has no tail to cut and is still a prefix, so it also takes in 2:999/50 and 2:999/5.7.
TEST(PolicyTest, AddressChecksMatchByPrefixOfThePreparedPattern) {
  struct Case {
    std::string entry, address;
    bool matches;
  } cases[] = {
      {"2:*/*.*", "2:240/5", true},
      {"2:*/*.*", "21:1/1", false},
      {"2:999/*.*", "2:999/5", true},
      {"2:999/*.*", "2:999/5.1", true},
      {"2:999/*.*", "2:9990/5", false},
      {"2:999/5.*", "2:999/5", false},  // no point written
      {"2:999/5.*", "2:999/5.0", true},
      {"2:999/5.*", "2:999/5.3", true},
      {"2:999/5", "2:999/5", true},
      {"2:999/5", "2:999/50", true},
      {"2:999/5", "2:999/5.7", true},
      {"2:999/5", "2:999/4", false},
      {"2:*", "2:240/5", false},        // "*" elsewhere is an ordinary character
      {"*:*/*.*", "2:240/5", false},
      {"", "2:240/5", true},            // an empty entry matches everyone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + " / " + c.address);
    ::Run twit;
    // The entry under test stands second, so a match must be found past a first entry that does
    // not fit. "1:1/1" also occurs inside the address 21:1/1, whose case expects no match: the
    // comparison has to start at the first character.
    twit.settings.twitaka = {"1:1/1", c.entry};
    check_caller_address(twit, c.address);
    EXPECT_EQ(twit.caller.twit_address, c.matches);
    // Each list may set only its own flag, which is why the twit list and the favoured list are
    // tried in separate runs.
    EXPECT_FALSE(twit.caller.favoured);

    ::Run good;
    good.settings.goodaka = {c.entry};
    check_caller_address(good, c.address);
    EXPECT_EQ(good.caller.favoured, c.matches);
    EXPECT_FALSE(good.caller.twit_address);
  }
}

TEST(PolicyTest, AddressListsArePreparedOncePerRun) {
  ::Run run;
  run.settings.twitaka = {"2:999/*.*"};
  check_caller_address(run, "3:1/1");
  check_caller_address(run, "3:1/2");
  // The list in the settings itself is changed. "2:999/" has no tail left, so a second cut would
  // look the same here; the flag checked next is what records that the preparation is done.
  EXPECT_EQ(run.settings.twitaka, std::vector<std::string>{"2:999/"});
  EXPECT_TRUE(run.caller.twitaka_prepared);
  EXPECT_FALSE(run.caller.twit_address);
}

// The two comparisons treat an empty entry differently: as a name it equals only an empty caller
// name, while as a mailer it is the beginning of every value.
TEST(PolicyTest, NamesMatchExactlyAndMailersByBeginning) {
  struct Case {
    std::vector<std::string> list;
    std::string value;
    bool matches;
  } names[] = {
      {{"HANS MEIER", "ERIKA TEST"}, "ERIKA TEST", true},
      {{"ERIKA TEST"}, "ERIKA TESTER", false},
      {{"ERIKA TEST"}, "ERIKA", false},
      {{"M\x9aLLER"}, "M\x9aLLER", true},
      {{"ERIKA TEST"}, "", false},
      {{""}, "", true},  // an empty value matches only empty entries
  };
  for (const Case& c : names) {
    SCOPED_TRACE("name " + c.value);
    ::Run twit;
    twit.settings.twitname = c.list;
    check_caller_name(twit, c.value);
    EXPECT_EQ(twit.caller.twit_name, c.matches);
    ::Run good;
    good.settings.goodname = c.list;
    check_caller_name(good, c.value);
    EXPECT_EQ(good.caller.favoured, c.matches);
  }
  // The second table reuses Case, with value now holding the mailer text that an entry must begin.
  Case mailers[] = {
      {{"XYMAIL"}, "XYMAIL 2.26", true},
      {{"XYMAIL"}, "XYMAIL", true},
      {{"XYMAIL"}, "MAIL XYMAIL", false},
      {{"XYMAIL"}, "XYMAI", false},
      {{"OTHER", ""}, "ANY MAILER", true},  // an empty entry matches everyone
  };
  for (const Case& c : mailers) {
    SCOPED_TRACE("mailer " + c.value);
    ::Run run;
    run.settings.twitmailer = c.list;
    check_caller_mailer(run, c.value);
    EXPECT_EQ(run.caller.twit_mailer, c.matches);
  }
}

// The minimum itself is fast enough, and a minimum of 0 lets even a speed of 0 pass.
TEST(PolicyTest, SpeedBelowMinimumIsTooSlowAndStaysSo) {
  struct Case {
    int32_t minspeed;
    std::vector<int32_t> speeds;
    bool too_slow;
  } cases[] = {
      {9600, {2400}, true},
      {9600, {9600}, false},  // equal is enough
      {9600, {14400}, false},
      {0, {0}, false},
      {9600, {2400, 28800}, true},  // a later line does not clear the flag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speeds[0]);
    ::Run run;
    run.settings.minspeed = c.minspeed;
    // The speeds go into the same run in order, as several reports within one call would. With
    // {2400, 28800} the first sets the flag and the second must leave it set.
    for (int32_t speed : c.speeds) check_caller_speed(run, speed);
    EXPECT_EQ(run.caller.too_slow, c.too_slow);
  }
}

namespace {

// A run whose four limit classes can be told apart.
void set_distinct_limits(::Run& run) {
  // Each class repeats one digit, so a failed comparison shows at once which class was taken. For
  // the first three the digit is also the access level expected with them; the favoured limits
  // have no level of their own.
  run.settings.ulimit = {1, 11, 111};
  run.settings.klimit = {2, 22, 222};
  run.settings.plimit = {3, 33, 333};
  run.settings.goodlimit = {4, 44, 444};
}

}  // namespace

// googletest builds a new fixture object for each test, so a test may overwrite single limits
// without affecting the next.
class AdmissionTest : public ::testing::Test {
 protected:
  AdmissionTest() { set_distinct_limits(run); }
  ::Run run;
};

// "PROTECTED" decides alone, whatever the system status says; "UNPROTECTED" leaves the choice to
// the system status. Any other pair, including words that merely begin like a known one, falls
// back to {10, 30, 2000} at level 1, which comes from none of the limits set here.
TEST(AdmissionTableTest, StatusTableChoosesLimitsAndLevel) {
  struct Case {
    std::string remote, system;
    bool favoured;
    LimitSet limits;
    int32_t level;
  } cases[] = {
      {"UNPROTECTED", "UNLISTED", false, {1, 11, 111}, 1},
      {"UNPROTECTED", "UNKNOWN", false, {1, 11, 111}, 1},
      {"UNPROTECTED", "LISTED", false, {2, 22, 222}, 2},
      {"UNPROTECTED", "KNOWN", false, {2, 22, 222}, 2},
      {"UNPROTECTED", "", false, {10, 30, 2000}, 1},
      {"UNPROTECTED", "KNOWNX", false, {10, 30, 2000}, 1},
      {"PROTECTED", "", false, {3, 33, 333}, 3},
      {"PROTECTED", "UNLISTED", false, {3, 33, 333}, 3},
      {"", "LISTED", false, {10, 30, 2000}, 1},
      {"PROTECTEDX", "KNOWN", false, {10, 30, 2000}, 1},
      // Favoured callers get the favoured limits and keep their level.
      {"PROTECTED", "", true, {4, 44, 444}, 3},
      {"UNPROTECTED", "KNOWN", true, {4, 44, 444}, 2},
      {"", "", true, {4, 44, 444}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote + " / " + c.system + (c.favoured ? " favoured" : ""));
    ::Run admitted;
    set_distinct_limits(admitted);
    admitted.session.remotestatus = c.remote;
    admitted.session.systemstatus = c.system;
    // The flag is set directly, so the table depends on admit_caller alone and not on the list
    // checks.
    admitted.caller.favoured = c.favoured;
    admit_caller(admitted);
    EXPECT_EQ(admitted.call.limits, c.limits);
    EXPECT_EQ(admitted.call.access_level, c.level);
    EXPECT_FALSE(admitted.crazy.in_force);
  }
}

// Eight columns are a minimum: the nine digits of 123456789 are written whole and not cut.
TEST_F(AdmissionTest, LimitMacrosAreRightAlignedInEightColumns) {
  run.session.remotestatus = "UNPROTECTED";
  run.session.systemstatus = "LISTED";
  // UNPROTECTED with LISTED selects klimit, so these are the numbers the macros must show.
  run.settings.klimit = {5, 120, 123456789};
  admit_caller(run);
  EXPECT_EQ(macro_value(run.macros, kLiFiles), "       5");
  EXPECT_EQ(macro_value(run.macros, kLiMinut), "     120");
  EXPECT_EQ(macro_value(run.macros, kLiKilob), "123456789");
  // Admission fills in the limit macros only; this one is still empty afterwards.
  EXPECT_EQ(macro_value(run.macros, kChFiles), "");
}

// Being favoured outweighs a twit flag, a speed flag and a closed time window all at once.
TEST_F(AdmissionTest, FavouredTwitIsAdmittedWithoutSpeedCheck) {
  run.caller.twit_name = true;
  run.caller.too_slow = true;
  run.caller.favoured = true;
  // Zero limits must be taken as they are, without falling back to another class.
  run.settings.goodlimit = {0, 0, 0};  // no GOODLIMIT lines
  // The window spans the day, so the result does not hang on the hour at which the test runs.
  run.settings.noreqtime = {"00:00 23:59"};  // not for favoured callers
  admit_caller(run);
  EXPECT_EQ(run.call.limits, (LimitSet{0, 0, 0}));
  EXPECT_EQ(macro_value(run.macros, kLiFiles), "       0");
}
