// Placeholder until the magic names land.
#include "varnek/requests/magic.h"
#include "varnek/run/run.h"
MagicResult serve_magic_file(Run&, int32_t, std::string_view, std::string_view) { return {}; }
MagicResult serve_magic_wildcard(Run&, int32_t, std::string_view, std::string_view) { return {}; }
int64_t newest_file_key(const LocalTime&) { return 0; }
