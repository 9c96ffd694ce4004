// Placeholder until the host layer lands.
#include "common/host/clock.h"
LocalTime local_now() { return {}; }
int64_t epoch_seconds() { return 0; }
LocalTime local_time_of(int64_t) { return {}; }
