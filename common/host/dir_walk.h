// Entries of one directory as they are, links not followed, for walking a file area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What an entry is in itself: a link is never looked through.
enum class WalkKind { kFile, kDirectory, kOther };

struct WalkEntry {
  std::string name;       // as on disk
  WalkKind kind = WalkKind::kOther;
  int64_t size = 0;       // bytes, of a file
  int64_t modified = 0;   // last write, seconds since 1970 (UTC)
};

// Lists the entries of the directory at a host path (without "." and
// ".."), each with its kind as lstat sees it, at most limit of them; cut
// tells whether more were there (which ones are left out is not fixed).
// The directory itself is opened without following a link in its last
// component unless follow_last is set. False when it cannot be read.
bool walk_directory(const std::string& host, std::size_t limit, bool follow_last,
                    std::vector<WalkEntry>& entries, bool& cut);

// The facts of the entry at a host path, a link followed as a sender of
// the file would follow it; false when there is none.
bool entry_facts(const std::string& host, WalkEntry& facts);
