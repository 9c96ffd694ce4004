// Placeholder until the host layer lands.
#include "common/host/commands.h"
#include <cstdlib>
bool copy_file_binary(std::string_view, std::string_view) { return false; }
int run_program(const std::vector<std::string>&) { return -1; }
void end_process(int code) { std::exit(code); }
