// Magic names: a single file, all files of a pattern, or the newest of them.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/host/clock.h"
#include "varnek/records/request_tables.h"

struct Run;

struct MagicResult {
  SendState state = SendState::kMissing;
  int32_t files = 0;
};

// blank_pos is the 1-based position of the first blank in the entry, which
// comes without its password. Each file sent goes on the response list, into
// the total bytes (not the limits), the log (code 7, target as configured)
// and the report; a missing target is reported and gives kMissing.

// Sends the target file itself; "#" has no meaning here.
MagicResult serve_magic_file(Run& run, int32_t blank_pos,
                             std::string_view special_name,
                             std::string_view entry);
// Sends every file that matches the pattern, or with a leading "#" the
// newest of them (the one found last among equal keys).
MagicResult serve_magic_wildcard(Run& run, int32_t blank_pos,
                                 std::string_view special_name,
                                 std::string_view entry);

// The newest-file key of a last-write time (ten-minute grain), 64-bit.
int64_t newest_file_key(const LocalTime& written);
