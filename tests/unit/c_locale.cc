// The unit tests read console bytes as the C locale writes them, whatever
// locale the tests are started in.
#include <cstdlib>

namespace {

// Set before main, so before the first console write asks for the locale.
const bool kCLocale = ::setenv("LC_ALL", "C", 1) == 0;

}  // namespace
