// Placeholder until the index lookup lands.
#include "varnek/requests/index_lookup.h"
#include "varnek/run/run.h"
std::optional<std::string> normalize_name_83(std::string_view) { return std::nullopt; }
void fill_wildcards(std::string_view, std::string&) {}
bool matches_name(std::string_view, std::string_view) { return false; }
SendState send_indexed_file(Run&, const MainIndexRecord&, std::string_view) { return SendState::kMissing; }
std::string sent_file_rows(std::string_view, int64_t, std::string_view) { return {}; }
