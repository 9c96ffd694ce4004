// Indexing one area: its path record and the entries of its list file.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/long_name_index.h"
#include "tolvik/area_line.h"
#include "tolvik/build_run.h"

// Writes the area's path record, then the records of every entry of its
// list file, and names the list file on the console ("???????" after the
// name when it cannot be opened; the area then has no files). A directory
// area gives the records of its directory's files instead.
void index_area(BuildRun& run, const AreaLine& area);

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
