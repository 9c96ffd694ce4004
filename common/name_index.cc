// The name index: the names of a main index in sorted order, so that a call finds its names without reading every record.
#include "common/name_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "common/index_records.h"
#include "common/little_endian.h"

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Full;
constexpr std::size_t kWordBytes = 8;
// Entries read by one call while a lookup walks the sorted entries: the
// block the lookup begins in, then (a long run of one prefix) many blocks
// at once.
constexpr std::size_t kFirstChunkEntries = kNameBlockEntries;
constexpr std::size_t kLaterChunkEntries = 16 * kNameBlockEntries;
// The first version with a spelling table.
constexpr uint16_t kSpellingsVersion = 3;

// The first byte out is the top one, shifted down by 56, so load_big gets the same word back on
// any host.
void store_big(uint64_t word, char* out) {
  for (std::size_t i = 0; i < kWordBytes; ++i) {
    out[i] = static_cast<char>((word >> (8 * (kWordBytes - 1 - i))) & 0xFF);
  }
}

// The high bit of each zero byte; exact for the first zero byte.
uint64_t zero_bytes(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// a to z upper-cased in all eight bytes at once; bytes from 0x80 stay.
uint64_t upper_word(uint64_t word) {
  // Without the top bits no sum can carry into the next byte: the largest, 0x7F + 0x1F, is 0x9E.
  uint64_t seven = word & kLowSeven;
  // 'a' (0x61) plus 0x1F is exactly 0x80, while the byte below it gives 0x7F and leaves the high
  // bit clear.
  uint64_t from_a = seven + 0x1F1F1F1F1F1F1F1Full;   // high bit: 'a' or above
  // 'z' (0x7A) plus 5 is 0x7F, and the byte after it reaches 0x80.
  uint64_t past_z = seven + 0x0505050505050505ull;   // high bit: above 'z'
  // ~word takes out bytes that had their top bit set before it was masked off, so code page
  // letters are not changed.
  uint64_t lower = from_a & ~past_z & ~word & kHighBits;
  // The mark 0x80 shifted by two is 0x20, the bit between the cases: 0x61 becomes 0x41.
  return word ^ (lower >> 2);
}

// The two key words of a name field in memory order (the first byte in the
// low bits), cut at the NUL.
void field_words(const char* field, uint64_t& first, uint64_t& second) {
  std::memcpy(&first, field, kWordBytes);
  std::memcpy(&second, field + kWordBytes, kWordBytes);
  if constexpr (std::endian::native == std::endian::big) {
    first = __builtin_bswap64(first);
    second = __builtin_bswap64(second);
  }
  // The lowest mark belongs to the first NUL. For "ABC" it is bit 31, and 31 / 8 gives length 3
  // and the mask 0xFFFFFF. Length 0 is handled apart because a shift by 64 is undefined.
  auto keep = [](uint64_t word, uint64_t zeros) {
    if (zeros == 0) return word;
    std::size_t length = static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    return length == 0 ? 0 : word & (~uint64_t{0} >> (8 * (kWordBytes - length)));
  };
  uint64_t zeros = zero_bytes(first);
  if (zeros != 0) {
    first = keep(first, zeros);
    // Once the name has ended in the first word, the bytes of the second are leftovers. Clearing
    // them gives equal names equal keys.
    second = 0;
  } else {
    second = keep(second, zero_bytes(second));
  }
}

bool word_holds(uint64_t word, unsigned char byte) {
  // XOR turns each matching byte into zero, so the search for a byte becomes a search for a zero
  // byte.
  return zero_bytes(word ^ (kOnes * byte)) != 0;
}

// Orders keys by their first length bytes only.
struct PrefixOrder {
  uint64_t high_mask;
  uint64_t low_mask;
  // Length 3 keeps the top three bytes of high and nothing of low; length 10 keeps all of high and
  // the top two bytes of low. The full and empty masks are chosen apart because a shift by 64 is
  // undefined.
  explicit PrefixOrder(std::size_t length)
      : high_mask(length >= kWordBytes ? ~uint64_t{0}
                  : length == 0        ? 0
                                       : ~uint64_t{0} << (8 * (kWordBytes - length))),
        low_mask(length >= 2 * kWordBytes ? ~uint64_t{0}
                 : length <= kWordBytes   ? 0
                                          : ~uint64_t{0} << (8 * (2 * kWordBytes - length))) {}
  // With length 0 both masks are 0 and every pair compares equal.
  int compare(const NameEntry& a, const NameEntry& b) const {
    uint64_t ah = a.high & high_mask, bh = b.high & high_mask;
    if (ah != bh) return ah < bh ? -1 : 1;
    uint64_t al = a.low & low_mask, bl = b.low & low_mask;
    if (al != bl) return al < bl ? -1 : 1;
    return 0;
  }
};

// Looks at the key alone; entries that differ just in their record number are not before one
// another.
bool key_before(const NameEntry& a, const NameEntry& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

}  // namespace

NameEntry make_name_entry(const char* main_record, uint32_t record) {
  bool separated = false;
  return name_field_entry(main_record + kMainNameAt, record, separated);
}

NameEntry name_field_entry(const char* field, uint32_t record, bool& separated) {
  uint64_t first = 0;
  uint64_t second = 0;
  field_words(field, first, second);
  separated = word_holds(first, '\\') || word_holds(first, ':') || word_holds(second, '\\') ||
              word_holds(second, ':');
  NameEntry entry;
  entry.high = __builtin_bswap64(upper_word(first));
  entry.low = __builtin_bswap64(upper_word(second));
  entry.record = record;
  return entry;
}

// Looks only at the name before its NUL, since field_words has cleared the rest; a separator in
// leftover bytes does not count.
bool is_separated_name(const char* main_record) {
  uint64_t first = 0;
  uint64_t second = 0;
  field_words(main_record + kMainNameAt, first, second);
  return word_holds(first, '\\') || word_holds(first, ':') || word_holds(second, '\\') ||
         word_holds(second, ':');
}

// False means the text is longer than a key and so can equal none. The zeroed field pads a shorter
// text, and the record number is set to 0 because a search target has none.
bool text_name_entry(std::string_view text, NameEntry& entry) {
  if (text.size() > kNameKeySize) return false;
  char field[kMainRecordSize] = {};
  std::memcpy(field, text.data(), text.size());
  entry = make_name_entry(field, 0);
  return true;
}

void encode_name_entry(const NameEntry& entry, char* out) {
  store_big(entry.high, out);
  store_big(entry.low, out + kWordBytes);
  store_le32(out + kNameKeySize, entry.record);
}

NameEntry decode_name_key(const char* key) {
  NameEntry entry;
  entry.high = load_name_word(key);
  entry.low = load_name_word(key + kWordBytes);
  return entry;
}

std::string encode_name_header(const NameIndexHeader& header) {
  std::string bytes(kNameHeaderSize, '\0');
  char* out = bytes.data();
  std::memcpy(out, kNameIndexMagic.data(), kNameIndexMagic.size());
  store_le16(out + 4, header.version);
  store_le16(out + 6, static_cast<uint16_t>(kNameBlockEntries));
  store_le32(out + 8, header.entries);
  store_le32(out + 12, header.separated);
  store_le64(out + 16, header.main.device);
  store_le64(out + 24, header.main.inode);
  store_le64(out + 32, static_cast<uint64_t>(header.main.size));
  store_le64(out + 40, static_cast<uint64_t>(header.main.modified_seconds));
  store_le64(out + 48, static_cast<uint64_t>(header.main.modified_nanoseconds));
  if (header.version >= kSpellingsVersion) store_le32(out + 56, header.spellings);
  return bytes;
}

bool decode_name_header(std::string_view bytes, NameIndexHeader& header) {
  if (bytes.size() < kNameHeaderSize || bytes.substr(0, 4) != kNameIndexMagic) return false;
  const char* in = bytes.data();
  header.version = load_le16(in + 4);
  if (load_le16(in + 6) != kNameBlockEntries || header.version < kNameIndexFirstVersion ||
      header.version > kNameIndexVersion) {
    return false;
  }
  header.entries = load_le32(in + 8);
  header.separated = load_le32(in + 12);
  header.main.device = load_le64(in + 16);
  header.main.inode = load_le64(in + 24);
  header.main.size = static_cast<int64_t>(load_le64(in + 32));
  header.main.modified_seconds = static_cast<int64_t>(load_le64(in + 40));
  header.main.modified_nanoseconds = static_cast<int64_t>(load_le64(in + 48));
  header.spellings = header.version >= kSpellingsVersion ? load_le32(in + 56) : 0;
  return header.separated <= header.entries;
}

// Rounds up, so a last block that is not full counts as one; no entries give no blocks.
std::size_t name_blocks(uint32_t entries) {
  return (std::size_t{entries} + kNameBlockEntries - 1) / kNameBlockEntries;
}

std::size_t name_top_keys(uint32_t entries) {
  return (name_blocks(entries) + kNameTopBlocks - 1) / kNameTopBlocks;
}

bool name_has_top_keys(const NameIndexHeader& header) { return header.version >= 2; }

namespace {

// Where the tables after the entries begin.
std::size_t block_keys_at(const NameIndexHeader& header) {
  return kNameHeaderSize + std::size_t{header.entries} * kNameEntrySize;
}
std::size_t separated_at(const NameIndexHeader& header) {
  return block_keys_at(header) + name_blocks(header.entries) * kNameKeySize;
}

}  // namespace

std::size_t name_top_keys_at(const NameIndexHeader& header) {
  return separated_at(header) + std::size_t{header.separated} * 4;
}

int64_t name_spellings_at(const NameIndexHeader& header) {
  return static_cast<int64_t>(name_top_keys_at(header) +
                              (name_has_top_keys(header) ? name_top_keys(header.entries) * kNameKeySize
                                                    : 0));
}

int64_t name_index_file_size(const NameIndexHeader& header) {
  return name_spellings_at(header) + int64_t{header.spellings};
}

bool NameIndexReader::open(std::string_view path_text, const FileIdentity& main) {
  close();
  if (path_text.empty() || !file_.open(path_text, OpenMode::kRead)) return false;
  char bytes[kNameHeaderSize];
  bool taken = file_.read_at(0, bytes, sizeof bytes) == static_cast<long>(sizeof bytes) &&
               decode_name_header(std::string_view(bytes, sizeof bytes), header_) &&
               header_.main == main &&
               int64_t{header_.entries} == main.size / int64_t{kMainRecordSize} &&
               name_index_file_size(header_) == file_.size() &&
               (name_has_top_keys(header_) ? read_top_tables() : read_tables());
  if (!taken) {
    close();
    return false;
  }
  file_.reads_scattered();
  return true;
}

void NameIndexReader::close() {
  file_.close();
  block_keys_.reset();
  block_count_ = 0;
  separated_.clear();
  top_keys_.clear();
  group_read_.clear();
  damaged_ = false;
}

// The block keys and the separated records, checked for their order. The
// keys are read straight into the table that holds them and turned into
// words in place, with no second buffer beside it.
bool NameIndexReader::read_tables() {
  static_assert(sizeof(BlockKey) == kNameKeySize);
  const std::size_t blocks = name_blocks(header_.entries);
  const std::size_t separated_bytes = std::size_t{header_.separated} * 4;
  const std::size_t size = blocks * kNameKeySize + separated_bytes;
  // The separated records are read with the keys, in the room after them.
  block_keys_.reset(new BlockKey[blocks + (separated_bytes + kNameKeySize - 1) / kNameKeySize]);
  char* bytes = reinterpret_cast<char*>(block_keys_.get());
  int64_t at = static_cast<int64_t>(kNameHeaderSize + std::size_t{header_.entries} * kNameEntrySize);
  if (size > 0 && file_.read_at(at, bytes, size) != static_cast<long>(size)) return false;
  separated_.reserve(header_.separated);
  for (std::size_t s = 0; s < header_.separated; ++s) {
    uint32_t record = load_le32(bytes + blocks * kNameKeySize + s * 4);
    if (record >= header_.entries || (s > 0 && record <= separated_.back())) return false;
    separated_.push_back(record);
  }
  block_count_ = blocks;
  for (std::size_t b = 0; b < blocks; ++b) {
    const char* key = bytes + b * kNameKeySize;
    BlockKey words{load_name_word(key), load_name_word(key + kWordBytes)};
    block_keys_[b] = words;
    if (b > 0 && key_before(block_entry(b), block_entry(b - 1))) return false;
  }
  return true;
}

// The separated records and the top keys, read in one go behind the
// block keys; the block keys are read group by group as lookups need them.
bool NameIndexReader::read_top_tables() {
  const std::size_t blocks = name_blocks(header_.entries);
  const std::size_t tops = name_top_keys(header_.entries);
  const std::size_t separated_bytes = std::size_t{header_.separated} * 4;
  std::vector<char> bytes(separated_bytes + tops * kNameKeySize);
  if (!bytes.empty() &&
      file_.read_at(static_cast<int64_t>(separated_at(header_)), bytes.data(), bytes.size()) !=
          static_cast<long>(bytes.size())) {
    return false;
  }
  separated_.reserve(header_.separated);
  for (std::size_t s = 0; s < header_.separated; ++s) {
    uint32_t record = load_le32(bytes.data() + s * 4);
    if (record >= header_.entries || (s > 0 && record <= separated_.back())) return false;
    separated_.push_back(record);
  }
  top_keys_.resize(tops);
  for (std::size_t g = 0; g < tops; ++g) {
    const char* key = bytes.data() + separated_bytes + g * kNameKeySize;
    top_keys_[g] = BlockKey{load_name_word(key), load_name_word(key + kWordBytes)};
    if (g > 0 && key_before(NameEntry{top_keys_[g].high, top_keys_[g].low, 0},
                            NameEntry{top_keys_[g - 1].high, top_keys_[g - 1].low, 0})) {
      return false;
    }
  }
  block_keys_.reset(new BlockKey[blocks]);
  group_read_.assign(tops, false);
  block_count_ = blocks;
  return true;
}

bool NameIndexReader::load_groups(std::size_t first, std::size_t last) {
  if (damaged_) return false;
  last = std::min(last, group_read_.size());
  while (first < last && group_read_[first]) ++first;
  while (last > first && group_read_[last - 1]) --last;
  if (first >= last) return true;
  const std::size_t from = first * kNameTopBlocks;
  const std::size_t to = std::min(last * kNameTopBlocks, block_count_);
  char* bytes = reinterpret_cast<char*>(block_keys_.get() + from);
  const std::size_t size = (to - from) * kNameKeySize;
  if (file_.read_at(static_cast<int64_t>(block_keys_at(header_) + from * kNameKeySize), bytes,
                    size) != static_cast<long>(size)) {
    damaged_ = true;
    return false;
  }
  for (std::size_t b = from; b < to; ++b) {
    const char* key = reinterpret_cast<const char*>(block_keys_.get() + b);
    BlockKey words{load_name_word(key), load_name_word(key + kWordBytes)};
    block_keys_[b] = words;
    const std::size_t group = b / kNameTopBlocks;
    bool fits = b % kNameTopBlocks != 0 ||
                block_entry(b).same_key(NameEntry{top_keys_[group].high, top_keys_[group].low, 0});
    fits = fits && (b == from || !key_before(block_entry(b), block_entry(b - 1)));
    // The last block of a group lies before the next group's first.
    if (fits && (b + 1) % kNameTopBlocks == 0 && group + 1 < top_keys_.size()) {
      fits = !key_before(NameEntry{top_keys_[group + 1].high, top_keys_[group + 1].low, 0},
                         block_entry(b));
    }
    if (!fits) {
      damaged_ = true;
      return false;
    }
  }
  for (std::size_t g = first; g < last; ++g) group_read_[g] = true;
  return true;
}

bool NameIndexReader::block_key(std::size_t block, NameEntry& key) {
  const std::size_t group = block / kNameTopBlocks;
  if (!group_read_.empty() && !load_groups(group, group + 1)) return false;
  key = block_entry(block);
  return true;
}

void NameIndexReader::expect_lookups(std::size_t count) {
  // Reading a group costs about as much as reading four at once.
  constexpr std::size_t kGroupsPerLookup = 4;
  if (!group_read_.empty() && count * kGroupsPerLookup >= group_read_.size()) {
    load_groups(0, group_read_.size());
  }
}

bool NameIndexReader::first_block(std::string_view text, bool prefix, std::size_t& block) {
  NameEntry target;
  if (!text_name_entry(text, target)) return false;
  const PrefixOrder order(prefix ? text.size() : kNameKeySize);
  auto before = [&](const BlockKey& key, const NameEntry& t) {
    return order.compare(NameEntry{key.high, key.low, 0}, t) < 0;
  };
  // The last block that begins before the target: equal keys may begin in
  // it. With top keys, it lies in the last group that begins before it.
  const BlockKey* keys = block_keys_.get();
  std::size_t from = 0;
  std::size_t to = block_count_;
  if (!group_read_.empty()) {
    auto top = std::lower_bound(top_keys_.begin(), top_keys_.end(), target, before);
    std::size_t group = top == top_keys_.begin()
                            ? 0
                            : static_cast<std::size_t>(top - top_keys_.begin()) - 1;
    if (!load_groups(group, group + 1)) return false;
    from = group * kNameTopBlocks;
    to = std::min(from + kNameTopBlocks, block_count_);
  }
  auto first = std::lower_bound(keys + from, keys + to, target, before);
  block = first == keys ? 0 : static_cast<std::size_t>(first - keys) - 1;
  return true;
}

bool NameIndexReader::later_blocks(std::size_t block, std::size_t length, const NameEntry& target,
                                   std::size_t& blocks) {
  const PrefixOrder order(length);
  blocks = 0;
  const std::size_t most = kLaterChunkEntries / kNameBlockEntries;
  for (std::size_t b = block; b < block_count_ && blocks < most; ++b) {
    NameEntry key;
    if (!block_key(b, key) || order.compare(key, target) > 0) break;
    ++blocks;
  }
  return blocks > 0;
}

bool NameIndexReader::lookup_cached(std::string_view text, bool prefix) {
  std::size_t block = 0;
  if (!file_.is_open() || block_count_ == 0 || !first_block(text, prefix, block)) return true;
  return file_.cached_at(block_offset(block));
}

NameIndexReader::BlockPart NameIndexReader::whole_block(std::size_t block) const {
  const std::size_t at = block * kNameBlockEntries;
  return BlockPart{0, std::min<std::size_t>(kNameBlockEntries, header_.entries - at),
                   BlockPart::kWhole};
}

NameIndexReader::BlockPart NameIndexReader::first_part(std::size_t block,
                                                       const NameEntry& target) {
  const BlockPart whole = whole_block(block);
  const std::size_t count = whole.count;
  const int64_t begin = block_offset(block);
  const int64_t end = begin + static_cast<int64_t>(count * kNameEntrySize);
  const int64_t page = static_cast<int64_t>(kReadPageBytes);
  const int64_t boundary = (begin / page + 1) * page;
  // A block within one page, or the last one, is read whole.
  if (boundary >= end || block + 1 >= block_count_ || !key_known(block + 1)) return whole;
  // The entries wholly before the page boundary, and the first one wholly after it.
  const std::size_t before = static_cast<std::size_t>(boundary - begin) / kNameEntrySize;
  const std::size_t after = (static_cast<std::size_t>(boundary - begin) + kNameEntrySize - 1) /
                            kNameEntrySize;
  // Where the target lies between the block's first key and the next
  // block's, taken as evenly spread: the names of a block share their
  // first bytes, and the next ones are nearly even.
  const uint64_t low = block_keys_[block].high;
  const uint64_t high = block_keys_[block + 1].high;
  if (target.high < low || high <= low) return whole;
  const double guess = static_cast<double>(target.high - low) / static_cast<double>(high - low) *
                       static_cast<double>(count);
  if (guess + kGuessMargin < static_cast<double>(before)) {
    return BlockPart{0, before, BlockPart::kLeading};
  }
  if (guess >= static_cast<double>(after) + kGuessMargin) {
    return BlockPart{after, count - after, BlockPart::kTrailing};
  }
  return whole;
}

bool NameIndexReader::key_known(std::size_t block) const {
  return group_read_.empty() || group_read_[block / kNameTopBlocks];
}

void NameIndexReader::will_need(std::string_view text, bool prefix) {
  std::size_t block = 0;
  NameEntry target;
  if (!file_.is_open() || block_count_ == 0 || !text_name_entry(text, target) ||
      !first_block(text, prefix, block)) {
    return;
  }
  const BlockPart part = first_part(block, target);
  file_.will_need(block_offset(block) + static_cast<int64_t>(part.from * kNameEntrySize),
                  part.count * kNameEntrySize);
}

NameIndexReader::Found NameIndexReader::find(std::string_view text, bool prefix, uint32_t lowest,
                                             std::size_t most, std::vector<uint32_t>& records,
                                             NameEntryTest* test) {
  NameEntry target;
  if (!file_.is_open() || !text_name_entry(text, target)) return Found::kAll;
  if (records.size() > most) return Found::kTooMany;
  const std::size_t length = prefix ? text.size() : kNameKeySize;
  const PrefixOrder order(length);
  std::size_t block = 0;
  first_block(text, prefix, block);
  if (damaged_) return Found::kDamaged;
  if (chunk_.size() < kFirstChunkEntries * kNameEntrySize) {
    chunk_.resize(kFirstChunkEntries * kNameEntrySize);
  }
  NameEntry previous;
  bool has_previous = false;
  BlockPart part = first_part(block, target);
  for (std::size_t at = block * kNameBlockEntries + part.from; at < header_.entries;) {
    std::size_t count = part.count;
    if (has_previous) {
      // A lookup that reaches the end of a block reads on only through the
      // blocks whose first key does not lie past it: most runs end before
      // the next block, which then is never read.
      std::size_t blocks = 0;
      if (!later_blocks(at / kNameBlockEntries, length, target, blocks)) {
        return damaged_ ? Found::kDamaged : Found::kAll;
      }
      count = std::min<std::size_t>(blocks * kNameBlockEntries, header_.entries - at);
    }
    if (chunk_.size() < count * kNameEntrySize) chunk_.resize(count * kNameEntrySize);
    long want = static_cast<long>(count * kNameEntrySize);
    if (file_.read_at(static_cast<int64_t>(kNameHeaderSize + at * kNameEntrySize),
                      chunk_.data(), static_cast<std::size_t>(want)) != want) {
      return Found::kDamaged;
    }
    const char* bytes = chunk_.data();
    // Each block read from its start begins with its block key.
    for (std::size_t b = (kNameBlockEntries - at % kNameBlockEntries) % kNameBlockEntries;
         b < count; b += kNameBlockEntries) {
      NameEntry key;
      if (!block_key((at + b) / kNameBlockEntries, key) ||
          !decode_name_entry(bytes + b * kNameEntrySize).same_key(key)) {
        return Found::kDamaged;
      }
    }
    if (!has_previous && part.kind != BlockPart::kWhole) {
      // Part of the block holds what the lookup needs when the run of the
      // target ends inside it (the leading part) or begins after its first
      // entry (the trailing part); else the whole block is read after all.
      const NameEntry edge = decode_name_entry(
          bytes + (part.kind == BlockPart::kLeading ? count - 1 : 0) * kNameEntrySize);
      NameEntry key;
      if (!block_key(block, key) || key_before(edge, key)) return Found::kDamaged;
      const int side = order.compare(edge, target);
      if (part.kind == BlockPart::kLeading ? side <= 0 : side >= 0) {
        part = whole_block(block);
        at = block * kNameBlockEntries;
        continue;
      }
    }
    // In the first block the walk begins just before the first key that is
    // not below the target; the entries before it cannot match.
    std::size_t from = 0;
    if (!has_previous) {
      std::size_t low = 0;
      std::size_t high = count;
      while (low < high) {
        std::size_t middle = (low + high) / 2;
        if (order.compare(decode_name_entry(bytes + middle * kNameEntrySize), target) < 0) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      from = low == 0 ? 0 : low - 1;
    }
    for (std::size_t i = from; i < count; ++i) {
      NameEntry entry = decode_name_entry(bytes + i * kNameEntrySize);
      if (entry.record >= header_.entries || (has_previous && entry < previous)) {
        return Found::kDamaged;
      }
      previous = entry;
      has_previous = true;
      int side = order.compare(entry, target);
      if (side > 0) return Found::kAll;
      if (side == 0 && entry.record >= lowest) {
        NameEntryTest::Verdict verdict =
            test == nullptr ? NameEntryTest::Verdict::kKeep : test->judge(entry);
        if (verdict == NameEntryTest::Verdict::kStop) return Found::kTooMany;
        if (verdict == NameEntryTest::Verdict::kPass) continue;
        records.push_back(entry.record);
        // Past the bound nothing more is wanted, and a long run of equal
        // prefixes is not read to its end.
        if (records.size() > most) return Found::kTooMany;
      }
    }
    at += count;
  }
  return Found::kAll;
}

