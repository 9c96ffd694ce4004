// The spelling of area directories kept with a name index: each path record's directory as the host spells it, so that a call opens it without listing its parents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/host/dir_state.h"
#include "common/host/files.h"

// Layout of the table, all integers little-endian, at the end of a name
// index (from version 3 on; its size in bytes stands in the header):
//   head, 48 bytes: the number of path records (32 bits), 4 bytes that are
//   0, then the identity of the path index the table was made for:
//   device, inode, size, modification seconds and nanoseconds (64 bits
//   each);
//   offsets: one more than there are path records, 32 bits each, from the
//   start of the table: the entry of path record n (from 1) lies from
//   offset n - 1 up to offset n; an empty entry means no spelling;
//   entries: the path text as the record holds it and the host directory
//   it resolved to (each a 16-bit length and the bytes), then the number of
//   guards (16 bits) and the guards, 30 bytes each: the length of the
//   host directory's start that names a directory in which the next
//   component was found under another spelling (16 bits), and that
//   directory's device, inode, change seconds (64 bits each) and change
//   nanoseconds (32 bits).
inline constexpr std::size_t kSpellingHeadSize = 48;
inline constexpr std::size_t kSpellingOffsetSize = 4;
inline constexpr std::size_t kSpellingGuardSize = 30;
// Bounds of one entry: the longest host directory kept, the most guards
// and the most bytes one entry may take.
inline constexpr std::size_t kMaxSpelledText = 255;
inline constexpr std::size_t kMaxSpelledHost = 4096;
inline constexpr std::size_t kMaxSpellingGuards = 128;
inline constexpr std::size_t kMaxSpellingEntry =
    2 + kMaxSpelledText + 2 + kMaxSpelledHost + 2 + kMaxSpellingGuards * kSpellingGuardSize;

// A directory on the way whose listing decided a component: while its
// state stays the same, the component resolves as it did.
struct SpellingGuard {
  uint16_t length = 0;  // of the host directory's start that names it
  DirectoryState state;
  bool operator==(const SpellingGuard&) const = default;
};

struct AreaSpelling {
  std::string text;  // the path record's text
  std::string host;  // what host_path gave for it
  std::vector<SpellingGuard> guards;
  bool operator==(const AreaSpelling&) const = default;
};

std::string encode_area_spelling(const AreaSpelling& spelling);
// False when the bytes are no whole entry within the bounds: lengths past
// the bytes, a host directory that is not absolute or holds a NUL, a
// guard's start that is not a directory of the host path, or bytes left
// over.
bool decode_area_spelling(std::string_view bytes, AreaSpelling& spelling);

// The head of a table of that many path records for the path index of
// that identity.
std::string encode_spelling_head(const FileIdentity& path_index, uint32_t records);

// The table for the path index of that identity, from one entry per path
// record in order (empty: none); empty when the table would not fit its
// 32-bit offsets.
std::string encode_spelling_table(const FileIdentity& path_index,
                                  const std::vector<std::string>& entries);

// Whether the size bytes of a table from offset at of an open file are a
// whole table: its head, offsets in order within it and every entry whole.
bool spelling_table_whole(HostFile& file, int64_t at, uint32_t size);

// The spelling table of a name index, read entry by entry as areas are
// met. States of directories looked at are kept while it is open.
class AreaSpellingReader {
 public:
  // Opens the name index a path text names and keeps its table when it was
  // made for the path index of that identity; false (nothing kept) when
  // there is none, it is damaged or made for another path index.
  bool open(std::string_view name_index_text, const FileIdentity& path_index);
  void close();
  bool is_open() const { return file_.is_open(); }

  // The host directory of path record number when the table holds it for
  // exactly that path text and every guard still holds and the directory
  // is there; empty otherwise (the text is then resolved as always).
  std::string directory(int32_t number, std::string_view path_text);

 private:
  bool read_entry(int32_t number, AreaSpelling& spelling);
  // n bytes of the table from offset from; false when they are not there.
  bool read_table(uint32_t from, char* bytes, std::size_t n);
  // Reads a small table whole once a few entries were read one by one.
  void hold_small_table();
  bool guard_holds(const std::string& host, const SpellingGuard& guard);

  HostFile file_;
  int64_t table_at_ = 0;
  uint32_t table_size_ = 0;
  uint32_t records_ = 0;
  std::string held_;  // the whole table, when it is small
  int entries_read_ = 0;
  std::unordered_map<std::string, std::optional<DirectoryState>> states_;
};
