// Placeholder until the special names land.
#include "varnek/requests/special_names.h"
#include "varnek/run/run.h"
void serve_special_names(Run&) {}
