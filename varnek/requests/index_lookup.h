// Index lookup: name matching, 8.3 forms, and sending one indexed file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/index_records.h"
#include "varnek/requests/request_tables.h"

struct Run;

// The 12-character 8.3 form of a name or pattern, or nothing when the part
// before the dot is longer than 8 characters.
std::optional<std::string> normalize_name_83(std::string_view name);

// Copies the index name's characters into the pattern's "?" positions.
void fill_wildcards(std::string_view name_83, std::string& pattern_83);

// Whether a request name (without password) matches an index name.
bool matches_name(std::string_view request, std::string_view name);

// Sends one indexed file of the current pass: access, password, existence,
// size, staging, response list, report rows.
SendState send_indexed_file(Run& run, const MainIndexRecord& record,
                            std::string_view request_password);

// The report rows of a sent file (name, size, description pieces).
std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description);
