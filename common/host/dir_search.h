// Directory search for wildcard patterns, and creating directories.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/clock.h"

struct FoundFile {
  std::string name;       // as on disk, without directory
  std::string text_name;  // the same in code page 437, as texts hold names
  int64_t size = 0;       // bytes
  LocalTime written;      // last-write time, local
};

// Lists the ordinary files (no directories, no names beginning with ".") of
// the directory named by the pattern text (resolved through host_path) that
// match the last component ignoring ASCII case: "?" one character, "*" any
// run; a trailing ".*" also matches names without a dot. A pattern or name
// beyond ASCII matches by its characters, in code page 437 or UTF-8 on
// either side, as host_path finds names. Sorted by the upper-cased name in
// byte order, then by the name.
std::vector<FoundFile> find_files(std::string_view pattern_text);

// Whether a name matches a pattern as find_files matches them: ignoring
// ASCII case, "?" one character, "*" any run, a trailing ".*" also a name
// without a dot.
bool wildcard_matches(std::string_view pattern, std::string_view name);

// Whether a text's last component holds "*" or "?".
bool has_wildcard(std::string_view text);

// Creates one directory level named by the path text, writable by this
// user only; false on any error (an existing directory among them).
bool make_directory(std::string_view path_text);
