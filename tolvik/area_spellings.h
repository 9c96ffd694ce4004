// The spelling of each path record's directory, found while a set is built and written with its name index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_spelling.h"
#include "common/host/files.h"
#include "tolvik/block_writer.h"

// What a path text resolves to on the host now, with the directories
// whose listings decided a component; false when it cannot be kept: a
// text that is not absolute (a call may run elsewhere), a directory that
// is not there, one on the way whose change time is too recent to show a
// later change (now: the time of the build, seconds since the epoch), or
// a spelling beyond the bounds of an entry.
bool spell_area_directory(std::string_view text, int64_t now, AreaSpelling& spelling);

// Bytes of entries collected before they go to the scratch file.
inline constexpr std::size_t kSpellingPendingBytes = std::size_t{1} << 16;

// One entry per path record, in the order they are written. The entries
// wait in a scratch file without a name in the name index's directory (in
// memory only while it cannot be had), so that the memory of a build stays
// the same for any number of areas but for the end of each entry (4 bytes).
class AreaSpellings {
 public:
  void set_scratch_directory(std::string directory) { scratch_directory_ = std::move(directory); }
  void add(std::string_view path_text);
  // The bytes of the whole table; 0 when it would not fit its 32-bit
  // offsets (then no table is written).
  uint32_t table_size() const;
  // Writes the table for the path index of that identity; false when the
  // scratch file failed.
  bool write_table(BlockWriter& out, const FileIdentity& path_index);

 private:
  bool spill();

  std::string scratch_directory_;
  HostFile scratch_;
  bool scratch_tried_ = false;
  bool failed_ = false;
  int64_t spilled_ = 0;    // bytes in the scratch file
  std::string pending_;    // the entries after them
  uint64_t size_ = 0;      // of all entries
  std::vector<uint32_t> ends_;  // where each entry ends (0 once past 32 bits)
};
