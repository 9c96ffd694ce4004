// The long-name index: whole names and directories that the other index files cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// File layout, all integers little-endian:
//   header, 8 bytes: the magic "VKLN", then the version (16 bits) and 16
//   bits that are 0;
//   entries to the end of the file, each: kind (1 byte: 1 main record, 2
//   path record), record number (signed 32 bits, 1 or more), length (16
//   bits, 1 to kMaxLongText), then the text of that many bytes, no NUL.
// Within each kind the record numbers strictly increase.
inline constexpr std::string_view kLongIndexMagic = "VKLN";
inline constexpr uint16_t kLongIndexVersion = 1;
inline constexpr std::size_t kLongHeaderSize = 8;
inline constexpr std::size_t kLongEntryHead = 7;
// The widest text an entry holds: a configuration line read at once.
inline constexpr std::size_t kMaxLongText = 1023;
// A long-name index larger than this is taken as damaged, never loaded.
inline constexpr int64_t kMaxLongIndexBytes = int64_t{64} << 20;

enum class LongEntryKind : unsigned char { kMain = 1, kPath = 2 };

// The header every long-name index begins with.
std::string long_index_header();

// One entry; the text is cut to kMaxLongText.
std::string encode_long_entry(LongEntryKind kind, int32_t number,
                              std::string_view text);

// The entries of one long-name index, by kind, sorted by record number.
struct LongNameIndex {
  std::vector<std::pair<int32_t, std::string>> names;  // main records
  std::vector<std::pair<int32_t, std::string>> paths;  // path records
  bool empty() const { return names.empty() && paths.empty(); }
  void clear();
  // The whole text of a record, or nullptr when it has none.
  const std::string* name_of(int32_t record) const;
  const std::string* path_of(int32_t record) const;
};

// Decodes a whole file. False when it is damaged: a wrong magic or
// version, an entry that is cut off, of an unknown kind, with a number
// below 1 or not above the one before it of its kind, an empty or overlong
// text, a NUL in a text, or a separator in a name. Nothing is kept then.
bool parse_long_name_index(std::string_view bytes, LongNameIndex& index);

enum class LongIndexLoad { kLoaded, kMissing, kDamaged };

// Reads and decodes the file named by a path text.
LongIndexLoad load_long_name_index(std::string_view path_text,
                                   LongNameIndex& index);
