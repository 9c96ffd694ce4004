// Placeholder until the time windows land.
#include "varnek/session/time_windows.h"
#include "varnek/run/run.h"
int32_t minute_of_day() { return 0; }
int32_t weekday_number() { return 1; }
int32_t read_time_of_day(std::string_view) { return 0; }
bool in_no_request_hours(const Run&, int32_t) { return false; }
void find_crazy_hour(Run&) {}
int32_t scale_limit(int32_t limit, double) { return limit; }
void apply_crazy_hour(Run&) {}
