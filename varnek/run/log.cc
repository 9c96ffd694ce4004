// Placeholder
#include "varnek/run/log.h"
#include "varnek/run/run.h"
void open_log(Run&, std::string_view) {}
void close_log(Run&) {}
std::string format_log_line(int, std::string_view, std::string_view, std::string_view, int64_t, std::string_view, int32_t) { return {}; }
void write_log(Run&, int, std::string_view) {}
std::string varnek_version_text(std::string_view s) { return std::string("Varnek V1.02b") + VARNEK_TARGET_TAG + std::string(s); }
