// The two index sets, the hard-disk and the CD set, and the paths of a set's files.
#pragma once

#include <string>
#include <string_view>

// Which index set: the files on the hard disk, or those on CD that go out
// as a copy staged on the hard disk.
enum class IndexSet { kHardDisk, kCd };

// The files of one index set as configured (path texts as written in the
// configuration, upper-cased).
struct IndexSetPaths {
  std::string main_index;
  std::string path_index;
  std::string desc_index;
  std::string long_index;  // empty: no long-name index
  std::string name_index;  // empty: no name index
};

// The tolvik call that builds the set.
constexpr std::string_view index_set_build_command(IndexSet set) {
  return set == IndexSet::kCd ? "tolvik -C" : "tolvik -H";
}
