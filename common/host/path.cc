// Placeholder until the host layer lands.
#include "common/host/path.h"
std::string host_path(std::string_view text) { return std::string(text); }
