// The long-name index: whole names and directories that the other index files cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host/files.h"

// File layout, all integers little-endian:
//   header, 8 bytes: the magic "VKLN", then the version (16 bits) and 16
//   bits that are 0;
//   entries, each: kind (1 byte: 1 main record, 2 path record), record
//   number (signed 32 bits, 1 or more), length (16 bits, 1 to
//   kMaxLongText), then the text of that many bytes, no NUL; within each
//   kind the record numbers strictly increase;
//   path table: for every path entry, in the order of the entries, its
//   number (signed 32 bits) and the offset of its entry in the file (64
//   bits);
//   keys: for every main entry its name upper-cased as request lines are,
//   each: the record number (signed 32 bits), the length (16 bits) and the
//   key bytes; sorted by key bytes, then by record number, and taken in
//   blocks of kLongKeyBlockEntries;
//   block table: for every block of keys, the offset of its first key in
//   the file (64 bits), then that key's length (16 bits) and bytes;
//   trailer, kLongTrailerSize bytes: the number of main entries and of path
//   entries (32 bits each), the offsets of the path table, of the keys and
//   of the block table (64 bits each), the keys per block (32 bits) and the
//   magic "VKLT".
// A reader finds a name's records through the block table and one read of
// a block, a directory by a binary search of the path table, and the names
// in record order by reading the entries from the start: no part of the
// file needs to be held whole.
inline constexpr std::string_view kLongIndexMagic = "VKLN";
inline constexpr std::string_view kLongTrailerMagic = "VKLT";
inline constexpr uint16_t kLongIndexVersion = 2;
// The version before the key section, which was read whole by every call.
inline constexpr uint16_t kOldLongIndexVersion = 1;
inline constexpr std::size_t kLongHeaderSize = 8;
inline constexpr std::size_t kLongEntryHead = 7;
inline constexpr std::size_t kLongPathSlot = 12;
inline constexpr std::size_t kLongKeyHead = 6;
inline constexpr std::size_t kLongBlockHead = 10;
inline constexpr std::size_t kLongTrailerSize = 40;
inline constexpr std::size_t kLongKeyBlockEntries = 128;
// The widest text an entry holds: a configuration line read at once.
inline constexpr std::size_t kMaxLongText = 1023;

enum class LongEntryKind : unsigned char { kMain = 1, kPath = 2 };

// The header every long-name index begins with.
std::string long_index_header();

// One entry; the text is cut to kMaxLongText.
std::string encode_long_entry(LongEntryKind kind, int32_t number,
                              std::string_view text);

// A long name upper-cased the way request lines are: the key it is found by.
std::string long_name_key(std::string_view name);

// Whether an entry's text may stand in a file: 1 to kMaxLongText bytes, no
// NUL, and for a name no separator (a name is one component).
bool valid_long_text(LongEntryKind kind, std::string_view text);

// Makes the entries of one long-name index and, once they are all given,
// the tables that follow them. The entries come in the order they stand in
// the file, right after long_index_header().
class LongNameIndexBuilder {
 public:
  // The bytes of the next entry, to be written after those before it.
  std::string add(LongEntryKind kind, int32_t number, std::string_view text);
  // Writes the path table, the sorted keys, the block table and the
  // trailer through out, in pieces; false when memory runs out.
  bool finish(const std::function<void(std::string_view)>& out);

 private:
  struct Key {
    uint64_t at;       // in keys_
    uint32_t length;
    int32_t record;
  };
  uint64_t offset_ = kLongHeaderSize;  // where the next entry begins
  std::vector<std::pair<int32_t, uint64_t>> paths_;
  std::string keys_;
  std::vector<Key> key_list_;
  bool failed_ = false;
};

// A whole long-name index made of entries in the order given.
std::string make_long_name_index(
    const std::vector<std::pair<LongEntryKind, std::pair<int32_t, std::string>>>& entries);

enum class LongIndexOpen { kOpened, kMissing, kDamaged, kOldVersion };

// A long-name index opened for one pass: the names in record order, read
// from the start; the records of a key, read by a lookup; the directory of
// a path record, read by a search. Damage found while it is read (an entry
// or key that breaks the layout) makes it damaged() and gives nothing more.
class LongNameIndexReader {
 public:
  // Opens the file a path text names and checks its header and trailer.
  LongIndexOpen open(std::string_view path_text);
  void close();
  bool is_open() const { return file_.is_open(); }
  bool damaged() const { return damaged_; }
  uint32_t name_count() const { return names_; }

  // The next main entry from the one after the last given on: its number
  // and text (valid until the next call). False at the end of the entries
  // or on damage.
  bool next_name(int32_t& number, std::string_view& text);

  // Calls found with every key equal to text (prefix: beginning with it)
  // and its record, in key order, until found returns false. False when
  // the keys read are damaged.
  bool find_keys(std::string_view text, bool prefix,
                 const std::function<bool(std::string_view key, int32_t record)>& found);

  // The directory of a path record, or nullptr when it has none.
  const std::string* path_of(int32_t record);

  // Reads the whole file as a pass and lookups would, with every check;
  // false when any part is damaged.
  bool check_whole();

 private:
  bool read_trailer();
  bool read_block_table();
  bool read_block(std::size_t block, std::vector<char>& bytes);
  bool fill_names();
  bool fail();

  HostFile file_;
  bool damaged_ = false;
  uint32_t names_ = 0;
  uint32_t paths_ = 0;
  uint64_t entries_end_ = 0;
  uint64_t keys_at_ = 0;
  uint64_t blocks_at_ = 0;
  uint64_t trailer_at_ = 0;
  // The block table, read on the first lookup.
  bool blocks_read_ = false;
  std::vector<uint64_t> block_offsets_;
  std::vector<std::string> block_keys_;
  std::vector<char> block_bytes_;
  // The entries read from the start, a piece at a time.
  std::vector<char> piece_;
  std::size_t piece_at_ = 0;
  std::size_t piece_end_ = 0;
  uint64_t piece_offset_ = kLongHeaderSize;  // of the byte after the piece
  int32_t last_name_ = 0;
  int32_t last_path_ = 0;
  uint32_t names_read_ = 0;
  // The last directory found.
  int32_t path_number_ = 0;
  std::string path_text_;
};
