// Placeholder
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"
#include "common/host/commands.h"
void fatal_exit(Run&) { end_process(15); }
void report_file_error(Run&, int, std::string_view, std::string_view) {}
void fatal_file_error(Run& r, int, std::string_view, std::string_view) { fatal_exit(r); }
void report_missing_file(Run&, std::string_view) {}
void memory_error(Run& r, std::string_view) { fatal_exit(r); }
void ring_bell(Run&) {}
