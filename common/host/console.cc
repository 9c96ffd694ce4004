// Placeholder until the host layer lands.
#include "common/host/console.h"
#include <cstdio>
#include <string>
void console_write(std::string_view t) { std::fwrite(t.data(), 1, t.size(), stdout); }
void console_error(std::string_view t) { std::fwrite(t.data(), 1, t.size(), stderr); }
void console_flush() { std::fflush(stdout); }
std::string cp437_to_utf8(std::string_view t) { return std::string(t); }
