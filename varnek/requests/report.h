// The texts of the report inside the reply: request echo, sent table and its rows, refusals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnek/records/settings.h"

// The headings and column words are the TEXT... texts of the settings.

// The request echo: heading and one "\n  -->  %s" per accepted line, each
// shown without its password part.
std::string request_echo_text(const Settings& texts, const std::vector<std::string>& lines);

// The head of the sent-files table.
std::string sent_table_head_text(const Settings& texts);

// The rows of a sent file in that table (name, size, description pieces).
// With own_line_for_long, a name longer than 12 characters stands on a
// line of its own and the rows follow with the name column blank.
std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description,
                           bool own_line_for_long = false);

// The refusal section for the refusal list and the special failure list,
// whose lines carry their own line ends; empty when both lists are empty.
std::string refusal_section_text(const Settings& texts,
                                 const std::vector<std::string>& refusals,
                                 const std::vector<std::string>& specials);
