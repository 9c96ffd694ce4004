// The long-name index: whole names and directories that the other index files cut.
#include "common/long_name_index.h"

#include <algorithm>
#include <new>

#include "common/host/files.h"

namespace {

// Encodes and decodes a file of texts too long for the other index files, each tied to the number
// of a main or path record. A load reads the whole file into memory, checks the header, then walks
// the entries one after another into two lists. The parser insists on rising record numbers within
// each list, and the lookups depend on that order for their binary search. One bad entry rejects
// the file and empties the index, so a caller sees a complete index or none.
constexpr std::size_t kVersionAt = 4;
// Offsets inside an entry's head. The number starts at byte 1 and so is unaligned, which the
// byte-wise get_i32 does not mind.
constexpr std::size_t kKindAt = 0;
constexpr std::size_t kNumberAt = 1;
constexpr std::size_t kLengthAt = 5;

void put_u16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put_i32(std::string& out, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

uint16_t get_u16(const char* at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(at[0]) |
                               (static_cast<unsigned char>(at[1]) << 8));
}

int32_t get_i32(const char* at) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(at[i]);
  return static_cast<int32_t>(bits);
}

// Applied to each decoded text. The separator test is for names alone, as a path has separators of
// its own.
bool valid_text(LongEntryKind kind, std::string_view text) {
  if (text.empty() || text.size() > kMaxLongText) return false;
  if (text.find('\0') != std::string_view::npos) return false;
  // A name is one component: tolvik cuts it after the last separator.
  return kind == LongEntryKind::kPath ||
         text.find_first_of("\\/") == std::string_view::npos;
}

// Needs the list sorted by number. The pointer leads into the list and holds only until the list
// is changed.
const std::string* find_entry(const std::vector<std::pair<int32_t, std::string>>& list,
                              int32_t record) {
  auto at = std::lower_bound(
      list.begin(), list.end(), record,
      [](const std::pair<int32_t, std::string>& entry, int32_t number) {
        return entry.first < number;
      });
  return at != list.end() && at->first == record ? &at->second : nullptr;
}

// Decodes the entries after the header into the index; false when one is
// damaged.
bool parse_entries(std::string_view bytes, LongNameIndex& index) {
  std::size_t at = kLongHeaderSize;
  while (at < bytes.size()) {
    // Compares what is left instead of adding to the position, so nothing can wrap. One to six
    // stray bytes at the end make the file damaged.
    if (bytes.size() - at < kLongEntryHead) return false;
    const char* head = bytes.data() + at;
    unsigned char kind_byte = static_cast<unsigned char>(head[kKindAt]);
    // The byte is checked before it becomes an enum value, so the choice of list below has just
    // two cases.
    if (kind_byte != static_cast<unsigned char>(LongEntryKind::kMain) &&
        kind_byte != static_cast<unsigned char>(LongEntryKind::kPath)) {
      return false;
    }
    LongEntryKind kind = static_cast<LongEntryKind>(kind_byte);
    int32_t number = get_i32(head + kNumberAt);
    std::size_t length = get_u16(head + kLengthAt);
    at += kLongEntryHead;
    // A length of 50 with 49 bytes left is an entry cut off, and is refused before the text is
    // taken.
    if (number < 1 || length > bytes.size() - at) return false;
    std::string_view text = bytes.substr(at, length);
    if (!valid_text(kind, text)) return false;
    at += length;
    auto& list = kind == LongEntryKind::kMain ? index.names : index.paths;
    // Each list is compared with its own last number: main 5, path 2, main 6 passes, while main 5,
    // main 5 fails. This order is what find_entry searches by.
    if (!list.empty() && list.back().first >= number) return false;
    list.emplace_back(number, std::string(text));
  }
  return true;
}

}  // namespace

std::string long_index_header() {
  std::string header(kLongIndexMagic);
  put_u16(header, kLongIndexVersion);
  put_u16(header, 0);
  return header;
}

// Checks neither number nor order. The caller must pass numbers from 1 up, rising within each
// kind, and texts that valid_text accepts, or the parser refuses the file.
std::string encode_long_entry(LongEntryKind kind, int32_t number,
                              std::string_view text) {
  // The cut comes before the length is written, so the length matches the bytes that follow and
  // fits its 16 bits.
  std::string_view kept = text.substr(0, kMaxLongText);
  std::string entry;
  entry += static_cast<char>(kind);
  put_i32(entry, number);
  put_u16(entry, static_cast<uint16_t>(kept.size()));
  entry += kept;
  return entry;
}

void LongNameIndex::clear() {
  names.clear();
  paths.clear();
}

const std::string* LongNameIndex::name_of(int32_t record) const {
  return find_entry(names, record);
}

const std::string* LongNameIndex::path_of(int32_t record) const {
  return find_entry(paths, record);
}

bool parse_long_name_index(std::string_view bytes, LongNameIndex& index) {
  index.clear();
  // The size test stands first because the tests after it read header bytes.
  if (bytes.size() < kLongHeaderSize ||
      bytes.substr(0, kLongIndexMagic.size()) != kLongIndexMagic ||
      get_u16(bytes.data() + kVersionAt) != kLongIndexVersion ||
      get_u16(bytes.data() + kVersionAt + 2) != 0) {
    return false;
  }
  bool ok = false;
  try {
    ok = parse_entries(bytes, index);
  } catch (const std::bad_alloc&) {
    ok = false;  // a file too large for memory is used as no file
  }
  // Entries decoded before the damage was met are dropped too.
  if (!ok) index.clear();
  return ok;
}

LongIndexLoad load_long_name_index(std::string_view path_text,
                                   LongNameIndex& index) {
  index.clear();
  HostFile file;
  // Any failed open counts as missing, not just a file that does not exist.
  if (!file.open(path_text, OpenMode::kRead)) return LongIndexLoad::kMissing;
  int64_t size = file.size();
  // Tested before the resize, so an oversized file is refused without allocating for it. A file of
  // exactly the limit is still read.
  if (size < 0 || size > kMaxLongIndexBytes) return LongIndexLoad::kDamaged;
  std::string bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return LongIndexLoad::kDamaged;
  }
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    long got = file.read(bytes.data() + filled, bytes.size() - filled);
    // Short reads are continued; an end or error before the size taken above is reached makes the
    // file damaged.
    if (got <= 0) return LongIndexLoad::kDamaged;
    filled += static_cast<std::size_t>(got);
  }
  file.close();
  // An empty file skips the read loop and fails the header test here, so it is damaged and not
  // missing.
  return parse_long_name_index(bytes, index) ? LongIndexLoad::kLoaded
                                             : LongIndexLoad::kDamaged;
}
