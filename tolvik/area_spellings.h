// The spelling of each path record's directory, found while a set is built and written with its name index.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/area_spelling.h"
#include "common/host/files.h"

// What a path text resolves to on the host now, with the directories
// whose listings decided a component; false when it cannot be kept: a
// text that is not absolute (a call may run elsewhere), a directory that
// is not there, one on the way whose change time is too recent to show a
// later change (now: the time of the build, seconds since the epoch), or
// a spelling beyond the bounds of an entry.
bool spell_area_directory(std::string_view text, int64_t now, AreaSpelling& spelling);

// One entry per path record, in the order they are written.
class AreaSpellings {
 public:
  void add(std::string_view path_text);
  // The table for the path index of that identity; empty when it would
  // not fit.
  std::string table(const FileIdentity& path_index) const {
    return encode_spelling_table(path_index, entries_);
  }

 private:
  std::vector<std::string> entries_;
};
