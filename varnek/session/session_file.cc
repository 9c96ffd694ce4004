// Placeholder until the session reader lands.
#include "varnek/session/session_file.h"
#include "varnek/run/run.h"
void read_session_file(Run&) {}
void handle_session_line(Run&, std::string_view) {}
