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
  // The list file's name is the directory area marker: the area's files
  // are those of its directory.
  bool from_directory = false;
  // The AREATITLE line before the area, as written; empty without one.
  std::string title;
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
// Texts longer than their widths are cut to them. A list file named by the
// directory area marker ("*") makes a directory area.
bool parse_area_line(std::string_view line, AreaLine& area);

// The key of the line that gives the next area line its title, for the
// file lists.
inline constexpr std::string_view kAreaTitleKey = "AREATITLE";
inline constexpr std::size_t kMaxAreaTitle = 75;

// When a prepared (trimmed, upper-cased) line begins with AREATITLE: its
// title, taken from the line as written (trimmed) with its case, cut to
// kMaxAreaTitle; true. Otherwise false and title stays.
bool take_area_title(std::string_view prepared, std::string_view as_written, std::string& title);
