// Sending one indexed file of a pass: checks, staging, response list, log and report rows.
#pragma once

#include <string_view>

#include "common/index_records.h"
#include "varnek/records/request_tables.h"

struct Run;

// Sends one indexed file of the current pass: access, password, existence,
// age (for an update request), size, staging, response list, report rows.
// A long name, when the record has one, takes the place of its name; a
// directory in the pass's long-name index takes the place of the path
// record's.
RequestOutcome send_indexed_file(Run& run, const MainIndexRecord& record,
                                 std::string_view request_password,
                                 const UpdateTime& update = {},
                                 std::string_view long_name = {});
