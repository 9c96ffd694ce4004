// Placeholder until the host layer lands.
#include "common/host/dir_search.h"
std::vector<FoundFile> find_files(std::string_view) { return {}; }
bool has_wildcard(std::string_view) { return false; }
bool make_directory(std::string_view) { return false; }
