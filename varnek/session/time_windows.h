// Time windows: no-request hours and crazy hours.
#pragma once

#include <cstdint>
#include <string_view>

struct CrazyHourState;
struct Run;

// hour * 60 + minute of the current local time.
int32_t minute_of_day();

// 1 for Sunday to 7 for Saturday, today.
int32_t weekday_number();

// A time "HH:MM" read by columns: hour from characters 1-2, minute from 4-5.
int32_t read_time_of_day(std::string_view text);

// Whether now lies in one of the windows of run.settings.noreqtime.
bool in_no_request_hours(const Run& run, int32_t now);

// Whether the CRAZYHOUR time text applies at minute now on the weekday. The
// factors of an entry with all six fields are kept in state even when it
// does not apply; an entry with fewer fields never applies and keeps none.
bool crazy_entry_applies(std::string_view entry, int32_t now, int32_t weekday,
                         CrazyHourState& state);

// find_crazy_hour for a given weekday (1 = Sunday).
void find_crazy_hour_on(Run& run, int32_t weekday);

// Sets run.crazy from the first applying CRAZYHOUR entry at
// run.call.minute_now and logs "CrazyHour Limits veraendert".
void find_crazy_hour(Run& run);

// limit * factor, truncated toward zero, clamped to 32 bits.
int32_t scale_limit(int32_t limit, double factor);
