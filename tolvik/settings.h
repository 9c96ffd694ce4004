// The settings of tolvik.cfg: mode, description column, index paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/index_sets.h"

inline constexpr const char* kConfigName = "tolvik.cfg";
// Characters of tolvik.cfg read as one line.
inline constexpr std::size_t kMaxConfigLine = 1023;
// Widest index file path kept.
inline constexpr std::size_t kMaxIndexPath = 255;
inline constexpr int32_t kDefaultDescBegin = 13;

struct TolvikSettings {
  int32_t desc_begin = kDefaultDescBegin;  // as read; see desc_column
  // UNIXLISTS: list lines are read as Unix lists write them (a tab after
  // the name separates, a name alone is an entry).
  bool unix_lists = false;
  // The files of the set the run builds; a long-name or name index is
  // written only when its path is set.
  IndexSetPaths paths;
};

// The three characters that start the mode's area lines: "HD " or "CD ".
std::string_view area_prefix(IndexSet mode);

// Trims a piece read from tolvik.cfg (left and right trim) and upper-cases
// it; false when what is left is empty or a comment, which is not used.
bool prepare_config_line(std::string& line);

// Takes a prepared line as a setting when it begins with DESCBEGIN,
// UNIXLISTS or one of the mode's index keys (a later line replaces an earlier value);
// other lines change nothing.
void take_setting_line(std::string_view line, IndexSet mode,
                       TolvikSettings& settings);

// The description column to use: DESCBEGIN, and 1 when it is below 1.
int32_t desc_column(const TolvikSettings& settings);
