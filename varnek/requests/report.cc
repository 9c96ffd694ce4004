// Placeholder until the report writers land.
#include "varnek/requests/report.h"
#include "varnek/run/run.h"
std::string response_line(const Run&, std::string_view, ListedFile) { return {}; }
bool append_response_line(Run&, std::string_view, ListedFile) { return false; }
void create_response_list(Run&) {}
bool append_to_reply(Run&, std::string_view) { return false; }
std::string request_echo_text(const std::vector<std::string>&) { return {}; }
std::string sent_table_head_text() { return {}; }
std::string refusal_section_text(const std::vector<std::string>&, const std::vector<std::string>&) { return {}; }
void write_not_found_text(Run&) {}
void write_footer(Run&) {}
