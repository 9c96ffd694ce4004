// tolvik: builds the index files that varnek searches.
#include <string>
#include <vector>

#include "tolvik/build.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return run_tolvik(args);
}
