// Tests of the time windows: times by columns, no-request hours, crazy hours.
#include "varnek/session/time_windows.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "varnek/records/macro_table.h"
#include "varnek/reply/reply_message.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"

namespace fs = std::filesystem;

namespace {

// Checks how clock times are read out of fixed columns, how a minute of the day is held against
// the no-request windows, and how crazy-hour entries go from their text through the scaled limits
// to the template in the reply packet. The table-driven tests that need a Run build a new one for
// each case, so nothing carries over between rows. The tests on the CrazyHourTest fixture start
// from a crazy hour already in force, with a scratch directory and an open log; they call
// apply_crazy_hour before append_crazy_template, because the template text shows the scaled
// limits.
constexpr int32_t kSunday = 1;
// Weekdays count from 1 at Sunday. The day field of an entry uses the same numbers, so 0 and 8
// match no day.
constexpr int32_t kMonday = 2;

// Times are compared as minutes since midnight: at(22, 0) is 1320 and at(23, 59) is 1439.
int32_t at(int32_t hour, int32_t minute) { return hour * 60 + minute; }


}  // namespace

// The hour comes from columns 1 and 2, the minute from columns 4 and 5, wherever the colon stands.
// "9:05" gives hour "9:", read as 9, and minute "5", so 545; "8:30" has only "0" left in the
// minute columns and gives 480.
TEST(TimeWindowsTest, TimesAreReadByColumns) {
  struct Case {
    std::string text;
    int32_t minute;
  } cases[] = {
      {"22:00", at(22, 0)},   {"23:59", at(23, 59)}, {"00:00", 0},
      {"9:05", at(9, 5)},     // minute columns hold "5"
      {"8:30", at(8, 0)},     // minute columns hold "0" and a blank
      {"8:30 9:00", at(8, 0)},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_time_of_day(c.text), c.minute);
  }
}

// A night has to be written as two windows, because an end before its start leaves a window empty:
// 1320 to 360 holds no minute. The last minute belongs to the window, so 06:00 is inside and 06:01
// is not. In "8:30 9:00" the column reading moves the start to 480, which is why 8:10, minute 490,
// lies inside.
TEST(TimeWindowsTest, NoRequestHoursIncludeBothEndsAndNeverCrossMidnight) {
  struct Case {
    std::vector<std::string> windows;
    int32_t now;
    bool inside;
  } cases[] = {
      {{"22:00 23:59"}, at(22, 0), true},
      {{"22:00 23:59"}, at(23, 15), true},
      {{"22:00 23:59"}, at(23, 59), true},
      {{"22:00 23:59"}, at(21, 59), false},
      {{"22:00 23:59"}, 0, false},
      {{"22:00 06:00"}, at(23, 0), false},  // end before start: no minute
      {{"22:00 06:00"}, at(1, 0), false},
      {{"22:00 23:59", "00:00 06:00"}, at(6, 0), true},
      {{"22:00 23:59", "00:00 06:00"}, at(6, 1), false},
      {{"22:00  23:30"}, at(23, 30), true},  // the last k characters
      {{"00:00"}, 0, true},                  // no blank: the end is 00:00
      {{"00:00"}, 1, false},
      {{"7:00 8:00"}, at(8, 0), true},
      {{"8:30 9:00"}, at(8, 10), true},      // starts at 8:00
      {{"7:00 18:00"}, at(17, 0), true},     // k is the start and its blank: 5
      {{}, at(12, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.windows) + " at " +
                 std::to_string(c.now));
    ::Run run;
    run.settings.noreqtime = c.windows;
    EXPECT_EQ(in_no_request_hours(run, c.now), c.inside);
  }
}

// An entry has six fields: start, end, weekday or "*", then the factors for files, minutes and
// kilobytes. A complete entry overwrites the factors even when its day or time does not match, and
// the search ends at the first one that applies. On a Monday, "1 2 2 2" leaves 2, 2, 2 and then "2
// 3 4 5" replaces them with 3, 4, 5. Only in_force tells whether the factors count.
TEST(TimeWindowsTest, FirstApplyingCrazyHourEntryWins) {
  struct Case {
    std::vector<std::string> entries;
    int32_t now, weekday;
    bool in_force;
    double files, minutes, kilobytes;
  } cases[] = {
      {{"20:00 22:00 * 2 2 2"}, at(21, 0), kMonday, true, 2, 2, 2},
      {{"20:00 22:00 * 2 1.5 2"}, at(20, 0), kSunday, true, 2, 1.5, 2},
      {{"20:00 22:00 * 2 1.5 2"}, at(22, 0), kSunday, true, 2, 1.5, 2},
      {{"20:00 22:00 * 2 2 2"}, at(22, 1), kMonday, false, 2, 2, 2},
      {{"20:00 22:00 1 2 2 2"}, at(21, 0), kSunday, true, 2, 2, 2},
      // The factors of an entry read but not applying are kept.
      {{"20:00 22:00 1 3 3 3"}, at(21, 0), kMonday, false, 3, 3, 3},
      {{"20:00   22:00  *  2  0.5   4"}, at(21, 0), kMonday, true, 2, 0.5, 4},
      {{"20:00 22:00 8 2 2 2"}, at(21, 0), kMonday, false, 2, 2, 2},
      {{"20:00 22:00 0 2 2 2"}, at(21, 0), kMonday, false, 2, 2, 2},
      {{"20:00 22:00 * X 2 2"}, at(21, 0), kMonday, true, 0, 2, 2},
      // The words INF, INFINITY and NAN are nothing readable: 0.
      {{"20:00 22:00 * INF NAN INFINITY"}, at(21, 0), kMonday, true, 0, 0, 0},
      {{"20:00 22:00 * -inf nan(7) Infinity"}, at(21, 0), kMonday, true, 0, 0, 0},
      // Fewer than six fields: never applies, no factors kept.
      {{"20:00 22:00 * 2 2"}, at(21, 0), kMonday, false, 0, 0, 0},
      {{"20:00 22:00 *"}, at(21, 0), kMonday, false, 0, 0, 0},
      {{"20:00 22:00 * 2 2 2", "20:00 22:00 * 3 3 3"}, at(21, 0), kMonday,
       true, 2, 2, 2},
      {{"20:00 22:00 1 2 2 2", "20:00 22:00 2 3 4 5"}, at(21, 0), kMonday,
       true, 3, 4, 5},
      {{"20:00 22:00 * 2 2", "20:00 22:00 * 3 3 3"}, at(21, 0), kMonday,
       true, 3, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.entries) + " day " +
                 std::to_string(c.weekday));
    ::Run run;
    run.settings.crazyhour = c.entries;
    // The minute is taken from the run and only the weekday is an argument, so this has to be set
    // before the search.
    run.call.minute_now = c.now;
    find_crazy_hour_on(run, c.weekday);
    EXPECT_EQ(run.crazy.in_force, c.in_force);
    EXPECT_DOUBLE_EQ(run.crazy.files_factor, c.files);
    EXPECT_DOUBLE_EQ(run.crazy.minutes_factor, c.minutes);
    EXPECT_DOUBLE_EQ(run.crazy.kilobytes_factor, c.kilobytes);
    EXPECT_EQ(run.call.limits, (LimitSet{10, 30, 2000}));  // not yet scaled
  }
}

// The exact product decides, not the rounded one: the double nearest 0.3 lies just below it, so 10
// * 0.3 is just under 3 and gives 2, although a double product would round to 3. Truncation goes
// toward zero, so -10 * 0.3 gives -2 and not -3. Out-of-range products are clamped because
// converting such a double to int32_t is undefined in C++; NaN gives 0.
TEST(TimeWindowsTest, ScaledLimitsTruncateTowardZeroAndClamp) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t limit;
    double factor;
    int32_t scaled;
  } cases[] = {
      {10, 2.5, 25},
      {10, 0.3, 2},        // the product 2.999... is not rounded up
      {3, 1.0 / 3.0, 0},   // 0.999... even where a double product gives 1
      {5, 0.5, 2},
      {2000, 2, 4000},
      {10, 0, 0},
      {-10, 0.3, -2},
      {kMax, 2, kMax},
      {kMin, 2, kMin},
      {10, -1e300, kMin},
      {10, std::numeric_limits<double>::infinity(), kMax},
      {10, std::nan(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " * " + std::to_string(c.factor));
    EXPECT_EQ(scale_limit(c.limit, c.factor), c.scaled);
  }
}

// A factor written beyond every double ("1E400") is a huge factor: the
// limits it scales are clamped to the signed 32-bit range, not set to 0.
TEST(TimeWindowsTest, FactorsBeyondEveryDoubleClampTheLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Both sets stand in the order files, minutes, kilobytes. In the last row the limit 0 meets an
  // infinite factor: that product is NaN, which scales to 0, while -5 goes to kMin and 1 to kMax.
  struct Case {
    const char* entry;
    LimitSet limits;
    LimitSet scaled;
  } cases[] = {
      {"20:00 22:00 * 1E400 2 2", {10, 30, 2000}, {kMax, 60, 4000}},
      {"20:00 22:00 * 2 -1E400 1e999", {10, 30, 2000}, {20, kMin, kMax}},
      {"20:00 22:00 * 1E400 1E400 1E400", {0, -5, 1}, {0, kMin, kMax}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    CrazyHourState state;
    // The call also fills the factors in state, so a refused entry ends the test here before they
    // are used.
    ASSERT_TRUE(crazy_entry_applies(c.entry, at(21, 0), kMonday, state));
    LimitSet scaled{scale_limit(c.limits.files, state.files_factor),
                    scale_limit(c.limits.minutes, state.minutes_factor),
                    scale_limit(c.limits.kilobytes, state.kilobytes_factor)};
    EXPECT_EQ(scaled, c.scaled);
  }
}

// Puts the state in force directly, so these tests depend on no entry, clock or weekday. The
// template is named but not created; a test that wants one writes crazy.txt itself.
class CrazyHourTest : public ::testing::Test {
 protected:
  CrazyHourTest() {
    run.call.limits = {10, 30, 2000};
    // In force, then the factors for files, minutes and kilobytes: 10 * 2.0 is 20, 30 * 0.3 gives
    // 8 and 2000 * 2.5 is 5000.
    run.crazy = {true, 2.0, 0.3, 2.5};
    run.packet.reply_packet_path = scratch.path("reply.pkt");
    run.settings.crazytemplate = scratch.path("crazy.txt");
    // The packet has content beforehand, so a template that overwrote it instead of being appended
    // would show.
    scratch.write("reply.pkt", "HEAD");
    open_log(run, scratch.path("varnek.log"));
  }
  // Declared before run, so it is built first and destroyed last: the directory object outlives
  // the run whose paths point into it.
  ScratchDir scratch;
  ::Run run;
};

// What the reply's opening does in a crazy hour: the policy scales the
// limits, the reply message takes the template with the scaled macros.
TEST_F(CrazyHourTest, ScalesLimitsAndAppendsTheExpandedTemplate) {
  // The blanks after the macro do not reach the packet, and each "\n" arrives there as "\r\n".
  scratch.write("crazy.txt", "Files:@CHFILES   \nplain\n");
  apply_crazy_hour(run);
  append_crazy_template(run);
  // 30 * 0.3 is 8.999... exactly, so 8.
  EXPECT_EQ(run.call.limits, (LimitSet{20, 8, 5000}));
  // Macro values are right-aligned in eight columns: 20 gets six blanks before it, 5000 gets four.
  EXPECT_EQ(macro_value(run.macros, kChFiles), "      20");
  EXPECT_EQ(macro_value(run.macros, kChMinut), "       8");
  EXPECT_EQ(macro_value(run.macros, kChKilob), "    5000");
  EXPECT_EQ(scratch.read("reply.pkt"), "HEADFiles:      20\r\nplain\r\n");
}

TEST_F(CrazyHourTest, MissingTemplateIsReportedAndLimitsScaledAllTheSame) {
  apply_crazy_hour(run);
  append_crazy_template(run);
  EXPECT_EQ(run.call.limits, (LimitSet{20, 8, 5000}));
  EXPECT_EQ(macro_value(run.macros, kChKilob), "    5000");
  EXPECT_EQ(scratch.read("reply.pkt"), "HEAD");
  // The log is closed before it is read back, so no line can still be pending.
  close_log(run);
  std::string log = scratch.read("varnek.log");
  EXPECT_NE(log.find(" - Datei-Fehler-Nr: 20\r\n"), std::string::npos) << log;
}

TEST_F(CrazyHourTest, AdmissionLogsTheCrazyHour) {
  // The fixture has a crazy hour in force; clearing it makes the search below start from an empty
  // state.
  run.crazy = {};
  run.settings.crazyhour = {"20:00 22:00 * 2 2 2"};
  run.call.minute_now = at(21, 0);
  find_crazy_hour_on(run, kMonday);
  run.settings.crazyhour = {"20:00 22:00 1 2 2 2"};
  find_crazy_hour_on(run, kMonday);  // does not apply: no second line
  close_log(run);
  std::string log = scratch.read("varnek.log");
  ASSERT_EQ(log.substr(0, 2), "+ ") << log;
  // The 17 characters after "+ " are passed over unchecked. The whole rest is compared, so a
  // second log line would fail here.
  EXPECT_EQ(log.substr(19), " - CrazyHour Limits veraendert\r\n");
}
