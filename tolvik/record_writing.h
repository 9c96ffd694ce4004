// Writing the records of the index set: path records, entries and the
// long-name index, the same for list-file and directory areas.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/long_name_index.h"
#include "tolvik/build_run.h"

// Writes a path record, and an entry of the long-name index when one is
// written.
void write_path_record(BuildRun& run, const PathIndexRecord& record);
void write_long_entry(BuildRun& run, LongEntryKind kind, int32_t number,
                      std::string_view text);
// Writes the records of one entry, in their order.
void write_entry_records(BuildRun& run, const PieceRecords& out);

// Writes the tables that end the long-name index, when one is written;
// false when memory runs out or a write fails.
bool finish_long_index(BuildRun& run);
