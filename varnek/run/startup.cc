// Placeholder
#include "varnek/run/startup.h"
#include "varnek/run/run.h"
// Gives empty text; both functions below return 0 and leave the run untouched.
std::string varnek_banner() { return {}; }
int run_varnek(Run&, const std::vector<std::string>&) { return 0; }
int run_session(Run&) { return 0; }
