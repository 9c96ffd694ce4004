// Area lines of tolvik.cfg: access letter, directory, list file and password.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kMaxAreaDirectory = 99;
inline constexpr std::size_t kMaxListFileName = 99;
inline constexpr std::size_t kMaxAreaPassword = 19;

struct AreaLine {
  int32_t access_level = 3;  // A 1, K 2, anything else 3
  std::string directory;     // ends in a backslash, cut to its width
  std::string full_directory;  // the same before the cut
  std::string list_file;
  std::string password;  // empty for none
  // Where the area stands in tolvik.cfg, for its findings.
  int32_t config_line_no = 0;  // counted from 1
  std::string config_line;     // trimmed, as written
};

// The access level an area letter gives.
int32_t access_level_of(char letter);

// Parses a prepared (trimmed, upper-cased) line that begins with the run's
// three-character prefix. False when the line names no list file (no blank
// after the directory, or nothing before a "!"): such a line is skipped.
// Texts longer than their widths are cut to them.
bool parse_area_line(std::string_view line, AreaLine& area);
