// The settings of tolvik.cfg: mode, description column, index paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/index_sets.h"

inline constexpr const char* kConfigName = "tolvik.cfg";
// Characters of tolvik.cfg read as one line.
inline constexpr std::size_t kMaxConfigLine = 1023;
// Widest index file path kept.
inline constexpr std::size_t kMaxIndexPath = 255;
inline constexpr int32_t kDefaultDescBegin = 13;
// Deepest subdirectory level of a directory area that SCANDEPTH may ask for.
inline constexpr int32_t kMaxScanDepth = 8;
// Days a file counts as new without NEWFILESDAYS.
inline constexpr int32_t kDefaultNewFilesDays = 7;

struct TolvikSettings {
  int32_t desc_begin = kDefaultDescBegin;  // as read; see desc_column
  // UNIXLISTS: list lines are read as Unix lists write them (a tab after
  // the name separates, a name alone is an entry).
  bool unix_lists = false;
  // The files of the set the run builds; a long-name or name index is
  // written only when its path is set.
  IndexSetPaths paths;
  // Directory areas: SCANDEPTH, the levels of subdirectories walked below
  // the area's directory (0, none, unless given; at most kMaxScanDepth),
  // and SCANEXCLUDE, the patterns of names passed over (every line adds).
  int32_t scan_depth = 0;
  std::vector<std::string> scan_excludes;
  // The file lists of tolvik -L: ALLFILESLIST and NEWFILESLIST name them
  // (each written only when named), NEWFILESDAYS the days a file counts as
  // new (1 or more), LISTUTF8 writes both in UTF-8 in place of code page 437.
  std::string all_files_list;
  std::string new_files_list;
  int32_t new_files_days = kDefaultNewFilesDays;
  bool lists_utf8 = false;
};

// The three characters that start the mode's area lines: "HD " or "CD ".
std::string_view area_prefix(IndexSet mode);

// Trims a piece read from tolvik.cfg (left and right trim) and upper-cases
// it; false when what is left is empty or a comment, which is not used.
bool prepare_config_line(std::string& line);

// Takes a prepared line as a setting when it begins with DESCBEGIN,
// UNIXLISTS, one of the mode's index keys, or one of the keys of directory
// areas and file lists (a later line replaces an earlier value, but every
// SCANEXCLUDE line adds its patterns); other lines change nothing.
void take_setting_line(std::string_view line, IndexSet mode,
                       TolvikSettings& settings);

// The description column to use: DESCBEGIN, and 1 when it is below 1.
int32_t desc_column(const TolvikSettings& settings);
