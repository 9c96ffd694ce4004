// The texts of the report inside the reply: request echo, sent table, refusals.
#pragma once

#include <string>
#include <vector>

// The request echo: heading and one "\n  -->  %s" per accepted line, each
// shown without its password part.
std::string request_echo_text(const std::vector<std::string>& lines);

// The head of the sent-files table.
std::string sent_table_head_text();

// The refusal section for the refusal list and the special failure list,
// whose lines carry their own line ends; empty when both lists are empty.
std::string refusal_section_text(const std::vector<std::string>& refusals,
                                 const std::vector<std::string>& specials);
