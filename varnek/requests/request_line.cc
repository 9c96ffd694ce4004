// One line of a request list: the WaZOO update time at its end.
#include "varnek/requests/request_line.h"

#include <cstddef>
#include <limits>

#include "common/text.h"

namespace {

// Decimal digits as a number that cannot overflow: a time past the end of
// the 64-bit range is clamped to it.
int64_t read_seconds(std::string_view digits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : digits) {
    int digit = c - '0';
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

UpdateTime take_update_time(std::string& line) {
  UpdateTime time;
  std::size_t digits = line.size();
  while (digits > 0 && is_digit(line[digits - 1])) --digits;
  // The digits need a sign before them and a blank before the sign.
  if (digits == line.size() || digits < 2) return time;
  char sign = line[digits - 1];
  if ((sign != '+' && sign != '-') || line[digits - 2] != ' ') return time;
  if (sign == '+') {
    time.newer_only = true;
    time.since = read_seconds(std::string_view(line).substr(digits));
  }
  line.erase(digits - 1);
  text_rtrim(line);
  return time;
}
