// The index passes: every main index record tried against the requests.
#pragma once

#include <cstdint>

#include "common/index_records.h"
#include "varnek/records/request_tables.h"

struct Counters;
struct Run;

// The three limits of the passes in the units they are checked in.
struct PassLimits {
  int64_t files = 0;
  int64_t kilobytes = 0;
  int64_t seconds = 0;
  int64_t rate = 0;  // characters per second; below 1 no time limit applies
};

// The call's limits (as the crazy hour left them) and the caller's rate.
PassLimits make_pass_limits(const Run& run);

// The first limit that sending one more file would break, on the counters
// as they stand before it; kDone when none.
RequestOutcome crossed_limit(const Counters& counters, const PassLimits& limits);

// Whether the CD pass is needed after the hard-disk pass.
bool cd_pass_needed(const Run& run);

// The hard-disk pass over the open main index, which it closes, then the
// CD pass when its index opens and it is needed. Each record is tried
// against the distinct requests with the outcomes, sends and lines exactly
// as a loop over every request would give them; the scan (varnek/scan)
// passes over the records and requests where a try cannot change anything.
// A record with an entry in the pass's long-name index is matched by its
// long name alone, and tried only on the requests that name or pattern may
// match, found by lookups in that index; the long-name index of the
// hard-disk pass is open already, that of the CD pass is opened here.
void run_index_passes(Run& run, MainIndexReader& hd_index);
