// Placeholder
#include "varnek/config/config_reader.h"
#include "varnek/run/run.h"
void read_configuration(Run&) {}
void handle_config_line(Run&, std::string_view) {}
bool designator_reads_as_task(std::string_view, int32_t) { return false; }
