// Local date and time from the C library.
#include "common/host/clock.h"

#include <ctime>

namespace {

constexpr int kTmBaseYear = 1900;

LocalTime from_tm(const std::tm& parts) {
  LocalTime local;
  local.year = parts.tm_year + kTmBaseYear;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  // A leap second is shown as the last second of its minute.
  local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  local.weekday = parts.tm_wday;
  return local;
}

}  // namespace

LocalTime local_now() { return local_time_of(epoch_seconds()); }

int64_t epoch_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

LocalTime local_time_of(int64_t epoch) {
  static const bool zone_read = [] {
    tzset();
    return true;
  }();
  (void)zone_read;
  // A run asks for the same second again and again (a log line per file
  // sent); the zone is read once, so the same second gives the same time.
  static int64_t last_epoch = 0;
  static LocalTime last_time;
  static bool last_known = false;
  if (last_known && epoch == last_epoch) return last_time;
  std::time_t moment = static_cast<std::time_t>(epoch);
  std::tm parts{};
  if (localtime_r(&moment, &parts) == nullptr) return {};
  last_time = from_tm(parts);
  last_epoch = epoch;
  last_known = true;
  return last_time;
}
