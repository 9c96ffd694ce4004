// Placeholder until the index builder lands.
#include "tolvik/build.h"
int run_tolvik(const std::vector<std::string>&) { return 0; }
