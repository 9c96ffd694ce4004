// The name index: the names of a main index in sorted order, so that a call finds its names without reading every record.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/files.h"
#include "common/little_endian.h"

// File layout, all integers little-endian:
//   header, 64 bytes: the magic "VKNI", the version (16 bits), the entries
//   per block (16 bits), the number of entries (32 bits), the number of
//   separated records (32 bits), then the identity of the main index the
//   file was made for: device, inode, size, modification seconds and
//   nanoseconds (64 bits each), then (from version 3 on) the size in bytes
//   of the spelling table at the end of the file (32 bits, 0 before), and
//   4 bytes that are 0;
//   entries, 20 bytes each, one for every record of the main index: the
//   key (the name field up to its NUL with a to z upper-cased, 0 after it),
//   then the record's position in the main index (32 bits, from 0); sorted
//   by key bytes, then by position;
//   block keys: the key of the first entry of every block of entries;
//   separated records: the positions, in increasing order, of the records
//   whose name holds "\" or ":" (a pattern is matched with the part after
//   the last of them);
//   top keys (from version 2 on): the key of every block key from the
//   first on, kNameTopBlocks block keys apart, so that a lookup reads the
//   few block keys it needs, not all of them;
//   the spelling table (from version 3 on, see area_spelling.h): the host
//   spelling of each path record's directory.
// A file of version 1 (no top keys) is read too, its block keys whole; one
// of version 2 has no spelling table.
inline constexpr std::string_view kNameIndexMagic = "VKNI";
inline constexpr uint16_t kNameIndexVersion = 3;
inline constexpr uint16_t kNameIndexFirstVersion = 1;
inline constexpr std::size_t kNameTopBlocks = 128;
inline constexpr std::size_t kNameHeaderSize = 64;
inline constexpr std::size_t kNameKeySize = 16;
inline constexpr std::size_t kNameEntrySize = 20;
inline constexpr std::size_t kNameBlockEntries = 128;

// A key as two words whose order is the order of the key bytes, and the
// record it belongs to.
struct NameEntry {
  uint64_t high = 0;  // key bytes 0 to 7, the first the most significant
  uint64_t low = 0;   // key bytes 8 to 15
  uint32_t record = 0;
  bool same_key(const NameEntry& other) const {
    return high == other.high && low == other.low;
  }
  bool operator<(const NameEntry& other) const {
    if (high != other.high) return high < other.high;
    if (low != other.low) return low < other.low;
    return record < other.record;
  }
};

// The entry of one raw main record (its name field) at a position.
NameEntry make_name_entry(const char* main_record, uint32_t record);
// The same for the bytes of a name field (kNameKeySize of them), and
// whether the name holds "\" or ":" (is_separated_name).
NameEntry name_field_entry(const char* field, uint32_t record, bool& separated);

// Whether a raw main record's name holds "\" or ":".
bool is_separated_name(const char* main_record);

// The key of a text as a name index compares it; false when the text is
// longer than a key, so that no name can equal or begin with it.
bool text_name_entry(std::string_view text, NameEntry& entry);

void encode_name_entry(const NameEntry& entry, char* out);
// The key word of eight bytes at bytes, the first the most significant.
inline uint64_t load_name_word(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}
// Inline: the merges of a build decode every entry.
inline NameEntry decode_name_entry(const char* bytes) {
  NameEntry entry;
  entry.high = load_name_word(bytes);
  entry.low = load_name_word(bytes + sizeof entry.high);
  entry.record = load_le32(bytes + kNameKeySize);
  return entry;
}
// A block key as the file holds it (kNameKeySize bytes), record 0.
NameEntry decode_name_key(const char* key);

struct NameIndexHeader {
  uint16_t version = kNameIndexVersion;
  uint32_t entries = 0;
  uint32_t separated = 0;
  FileIdentity main;
  uint32_t spellings = 0;  // bytes of the spelling table (version 3)
};

std::string encode_name_header(const NameIndexHeader& header);
// False when the bytes are no header of this version.
bool decode_name_header(std::string_view bytes, NameIndexHeader& header);

// The number of blocks that many entries fill, the number of top keys
// over them, and the size of a whole file with that header.
std::size_t name_blocks(uint32_t entries);
std::size_t name_top_keys(uint32_t entries);
int64_t name_index_file_size(const NameIndexHeader& header);
// Where the spelling table begins (the end of the file before version 3).
int64_t name_spellings_at(const NameIndexHeader& header);

// What a lookup asks of each entry it finds before the entry's record is
// kept: a key that is known to meet no request is passed over, so that its
// record is never read.
class NameEntryTest {
 public:
  enum class Verdict {
    kKeep,  // the record may meet a request
    kPass,  // it cannot: not kept
    kStop,  // the test has done all it may: the lookup ends as kTooMany
  };
  virtual ~NameEntryTest() = default;
  virtual Verdict judge(const NameEntry& entry) = 0;
};

// A name index opened for the lookups of one pass.
class NameIndexReader {
 public:
  // Opens the file a path text names and keeps it when it was made for the
  // main index of that identity and holds exactly its layout; false (and
  // nothing kept) when it is missing, damaged or made for another file.
  bool open(std::string_view path_text, const FileIdentity& main);
  void close();
  bool is_open() const { return file_.is_open(); }

  // How a lookup ended.
  enum class Found {
    kAll,      // every entry of the lookup was read
    kTooMany,  // records came to hold more than asked for; the rest is not read
    kDamaged,  // an entry read is out of order or names a record the main index lacks
  };
  // Adds the records from position lowest on whose key equals the text's
  // (prefix: begins with its bytes) to records, and stops as soon as
  // records holds more than most. With a test, only the entries it keeps
  // are added.
  Found find(std::string_view text, bool prefix, uint32_t lowest, std::size_t most,
             std::vector<uint32_t>& records, NameEntryTest* test = nullptr);
  // The same for every record and with no bound; false when the file is
  // damaged.
  bool find(std::string_view text, bool prefix, std::vector<uint32_t>& records) {
    return find(text, prefix, 0, SIZE_MAX, records) != Found::kDamaged;
  }
  // Whether the block a lookup of the text begins in is in the page cache,
  // and a request to read it into it: cold, the blocks of many lookups are
  // asked for together before the first is read.
  bool lookup_cached(std::string_view text, bool prefix);
  void will_need(std::string_view text, bool prefix);
  // Before that many lookups: when they are many against the groups of
  // block keys, every block key is read at once.
  void expect_lookups(std::size_t count);
  // The records whose name holds "\" or ":".
  const std::vector<uint32_t>& separated() const { return separated_; }

 private:
  bool read_tables();
  bool read_top_tables();
  // Reads the block keys of groups first to last (exclusive), each of
  // kNameTopBlocks blocks, where they are not read yet; false (and the
  // file taken as damaged) when they break their order or their top keys.
  bool load_groups(std::size_t first, std::size_t last);
  // The key of a block, its group read first; false when damaged.
  bool block_key(std::size_t block, NameEntry& key);
  // The block a lookup of the text begins in; false when no name can
  // equal or begin with it, or when the block keys read are damaged
  // (damaged_ then tells).
  bool first_block(std::string_view text, bool prefix, std::size_t& block);
  // The entries of a block a lookup reads first: the whole block, or, when
  // the block crosses a page boundary and the target clearly lies on one
  // side of it, only the entries of that page, so that a lookup costs one
  // page of the disk where it can.
  struct BlockPart {
    std::size_t from = 0;   // the first entry read, counted in the block
    std::size_t count = 0;  // the entries read
    enum Kind { kWhole, kLeading, kTrailing } kind = kWhole;
  };
  BlockPart first_part(std::size_t block, const NameEntry& target);
  BlockPart whole_block(std::size_t block) const;
  // Whether the block key of a block is read.
  bool key_known(std::size_t block) const;
  // How many entries the guess of first_part must stay clear of the page
  // boundary to read one side alone.
  static constexpr double kGuessMargin = 32;
  // The blocks from block on (at most kLaterChunkEntries entries of them)
  // that may still hold a key whose first length bytes equal the target's;
  // false when the first of them begins past it or the block keys are
  // damaged (damaged_ then tells).
  bool later_blocks(std::size_t block, std::size_t length, const NameEntry& target,
                    std::size_t& blocks);
  int64_t block_offset(std::size_t block) const {
    return static_cast<int64_t>(kNameHeaderSize + block * kNameBlockEntries * kNameEntrySize);
  }

  // A block's first key as its two words, in the order of its bytes.
  // Left uninitialised when made: a read fills them.
  struct BlockKey {
    uint64_t high;
    uint64_t low;
  };
  NameEntry block_entry(std::size_t block) const {
    return NameEntry{block_keys_[block].high, block_keys_[block].low, 0};
  }

  HostFile file_;
  NameIndexHeader header_;
  std::unique_ptr<BlockKey[]> block_keys_;
  std::size_t block_count_ = 0;
  // With top keys: the key of each group's first block, and which groups'
  // block keys are read; without, every group counts as read.
  std::vector<BlockKey> top_keys_;
  std::vector<bool> group_read_;
  bool damaged_ = false;
  std::vector<uint32_t> separated_;
  std::vector<char> chunk_;
};

// Whether the file holds the top table over its block keys (version 2 on),
// and where that table begins.
bool name_has_top_keys(const NameIndexHeader& header);
std::size_t name_top_keys_at(const NameIndexHeader& header);
