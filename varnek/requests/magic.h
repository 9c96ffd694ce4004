// Magic names: a single file, all files of a pattern, or the newest of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/host/clock.h"
#include "varnek/records/request_tables.h"

struct Run;

struct MagicResult {
  RequestOutcome state = RequestOutcome::kNotSend;
  int32_t files = 0;
};

// The target is the entry's text after its special name, without its
// password part and leading blanks. Each file sent goes on the response list, into
// the total bytes (not the limits), the log (code 7, target as configured)
// and the report; a missing target is reported and gives kMissing.

// Sends the target file itself; "#" has no meaning here.
MagicResult serve_magic_file(Run& run, std::string_view special_name,
                             std::string_view target);
// Sends every file that matches the pattern, or with a leading "#" the
// newest of them (the one found last among equal keys).
MagicResult serve_magic_wildcard(Run& run, std::string_view special_name,
                                 std::string_view pattern);

// The newest-file key of a last-write time (ten-minute grain), 64-bit.
int64_t newest_file_key(const LocalTime& written);
