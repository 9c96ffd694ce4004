// Local date and time from the C library.
#pragma once

#include <cstdint>

struct LocalTime {
  int year = 0;     // all four digits
  int month = 0;    // 1 to 12
  int day = 0;      // 1 to 31
  int hour = 0;     // 0 to 23
  int minute = 0;   // 0 to 59
  int second = 0;   // 0 to 59
  int weekday = 0;  // 0 = Sunday to 6 = Saturday
};

// The current local time.
LocalTime local_now();

// The current time in seconds since the epoch (for seeding the generator).
int64_t epoch_seconds();

// Local time of a moment given in seconds since the epoch.
LocalTime local_time_of(int64_t epoch);
