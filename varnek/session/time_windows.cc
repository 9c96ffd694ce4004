// Time windows: the clock, no-request hours, crazy hours and their factors.
#include "varnek/session/time_windows.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/host/clock.h"
#include "common/text.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr int32_t kMinutesPerHour = 60;
constexpr std::size_t kHourOffset = 0;    // a time's hour: its first two characters
constexpr std::size_t kMinuteOffset = 3;  // its minute: the two after "HH:"
constexpr std::size_t kTimeFieldWidth = 2;
constexpr char kEveryDay[] = "*";
constexpr char kCrazyLogText[] = "CrazyHour Limits veraendert";

// Takes the text before the first blank of rest as a field; rest keeps what
// follows that blank, leading blanks removed. Without a blank the field is
// the whole rest.
std::string take_field(std::string& rest) {
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) {
    std::string field = rest;
    rest.clear();
    return field;
  }
  std::string field = rest.substr(0, blank);
  rest.erase(0, blank + 1);
  text_ltrim(rest);
  return field;
}

// At most width characters of text from offset on; empty past its end.
std::string_view field_at(std::string_view text, std::size_t offset, std::size_t width) {
  return offset < text.size() ? text.substr(offset, width) : std::string_view();
}

// The end time of a NOREQTIME text: its last k characters, where k is the
// length of its first field and the blank after it (none without a blank),
// read after their leading blanks.
int32_t no_request_end(std::string_view entry) {
  std::size_t blank = entry.find(' ');
  std::size_t count = blank == std::string_view::npos ? 0 : blank + 1;
  std::string end_text(entry.substr(entry.size() - std::min(count, entry.size())));
  text_ltrim(end_text);
  return read_time_of_day(end_text);
}

}  // namespace

int32_t minute_of_day() {
  LocalTime now = local_now();
  return now.hour * kMinutesPerHour + now.minute;
}

int32_t weekday_number() { return local_now().weekday + 1; }

int32_t read_time_of_day(std::string_view text) {
  int32_t hour = read_decimal(field_at(text, kHourOffset, kTimeFieldWidth));
  int32_t minute = read_decimal(field_at(text, kMinuteOffset, kTimeFieldWidth));
  return hour * kMinutesPerHour + minute;
}

bool in_no_request_hours(const Run& run, int32_t now) {
  for (const std::string& entry : run.settings.noreqtime) {
    int32_t start = read_time_of_day(entry);
    if (start <= now && now <= no_request_end(entry)) return true;
  }
  return false;
}

bool crazy_entry_applies(std::string_view entry, int32_t now, int32_t weekday,
                         CrazyHourState& state) {
  std::string rest(entry);
  std::string start = take_field(rest);
  std::string end = take_field(rest);
  std::string day = take_field(rest);
  std::string files = take_field(rest);
  std::string minutes = take_field(rest);
  // The last factor is the whole rest; without it the entry is incomplete
  // and never applies.
  if (rest.empty()) return false;
  state.files_factor = read_double(files);
  state.minutes_factor = read_double(minutes);
  state.kilobytes_factor = read_double(rest);
  bool today = day == kEveryDay || read_decimal(day) == weekday;
  return today && read_time_of_day(start) <= now &&
         now <= read_time_of_day(end);
}

void find_crazy_hour_on(Run& run, int32_t weekday) {
  for (const std::string& entry : run.settings.crazyhour) {
    if (crazy_entry_applies(entry, run.call.minute_now, weekday, run.crazy)) {
      run.crazy.in_force = true;
      write_log(run, LogCode::kPlain, kCrazyLogText);
      return;
    }
  }
}

void find_crazy_hour(Run& run) { find_crazy_hour_on(run, weekday_number()); }

int32_t scale_limit(int32_t limit, double factor) {
  // Formed in long double (at least 64 significant bits), so that 10 * 0.3
  // stays below 3 and truncates to 2 as the exact product does.
  long double product =
      static_cast<long double>(limit) * static_cast<long double>(factor);
  if (std::isnan(product)) return 0;
  constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
  if (product <= static_cast<long double>(kLowest)) return kLowest;
  if (product >= static_cast<long double>(kHighest)) return kHighest;
  return static_cast<int32_t>(product);  // truncates toward zero
}
