// Index lookup: sending one indexed file of a pass and its report rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/index_records.h"
#include "varnek/requests/request_tables.h"

struct Run;

// Opens the path and description index of the pass that run.pass names,
// to be held until close_pass_index_files: a file that cannot be opened is
// reported (fatally) only when the pass sends its first file, as when it
// was opened there.
void open_pass_index_files(Run& run);
void close_pass_index_files(Run& run);

// Sends one indexed file of the current pass: access, password, existence,
// age (for an update request), size, staging, response list, report rows.
// A long name, when the record has one, takes the place of its name; a
// directory in the pass's long-name index takes the place of the path
// record's.
RequestOutcome send_indexed_file(Run& run, const MainIndexRecord& record,
                            std::string_view request_password,
                            const UpdateTime& update = {},
                            std::string_view long_name = {});

// The report rows of a sent file (name, size, description pieces). With
// own_line_for_long, a name longer than 12 characters stands on a line of
// its own and the rows follow with the name column blank.
std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description,
                           bool own_line_for_long = false);
