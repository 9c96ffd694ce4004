// The long-name index: whole names and directories that the other index files cut.
#include "common/long_name_index.h"

#include <algorithm>
#include <new>

#include "common/little_endian.h"
#include "common/text.h"

namespace {

// The header is the magic, the version at 4 and a zero 16-bit word at 6. The three offsets after
// this one are those inside an entry: a kind byte, four bytes of number and two of length, with
// the text following at 7.
constexpr std::size_t kVersionAt = 4;
constexpr std::size_t kKindAt = 0;
constexpr std::size_t kNumberAt = 1;
constexpr std::size_t kLengthAt = 5;
// The entries are read from the start in pieces of this size; a piece
// always holds a whole entry.
constexpr std::size_t kNamePiece = std::size_t{1} << 16;
// The widest block of keys a file may hold.
constexpr std::size_t kMaxKeyBlockBytes = kLongKeyBlockEntries * (kLongKeyHead + kMaxLongText);
// Keys written through the output at a time.
constexpr std::size_t kKeyPiece = std::size_t{1} << 16;

// Rounds up, so one key beyond a full block opens another block, and no keys give no blocks.
std::size_t key_blocks(uint32_t keys) {
  return (std::size_t{keys} + kLongKeyBlockEntries - 1) / kLongKeyBlockEntries;
}

// Succeeds only when every byte asked for was read; a size of 0 succeeds without touching the
// file.
bool read_exactly(HostFile& file, uint64_t offset, char* bytes, std::size_t size) {
  return size == 0 ||
         file.read_at(static_cast<int64_t>(offset), bytes, size) == static_cast<long>(size);
}

// Orders keys by bytes, then by record.
bool key_before(std::string_view a, int32_t ra, std::string_view b, int32_t rb) {
  // The comparison takes bytes as unsigned, so those above 0x7F sort after ASCII. The builder
  // sorts with this order and read_block checks it, so a change here makes existing files look
  // damaged.
  int side = a.compare(b);
  return side != 0 ? side < 0 : ra < rb;
}

}  // namespace

std::string long_index_header() {
  std::string header(kLongIndexMagic);
  append_le16(header, kLongIndexVersion);
  // This word must be zero: open reports a file with any other value here as damaged.
  append_le16(header, 0);
  return header;
}

std::string encode_long_entry(LongEntryKind kind, int32_t number,
                              std::string_view text) {
  // The length written below is that of the kept text, so an entry stays consistent when its text
  // is cut. Path record 5 with a three-byte text becomes the kind byte, 05 00 00 00, 03 00 and the
  // text, ten bytes in all.
  std::string_view kept = text.substr(0, kMaxLongText);
  std::string entry;
  entry += static_cast<char>(kind);
  append_le32(entry, static_cast<uint32_t>(number));
  append_le16(entry, static_cast<uint16_t>(kept.size()));
  entry += kept;
  return entry;
}

// Gives the form in which names are stored as keys. find_keys compares bytes as they stand, so a
// text to be looked up needs the same treatment first.
std::string long_name_key(std::string_view name) {
  std::string key(name);
  text_upper(key);
  return key;
}

// The reader holds each entry to these rules and treats one that breaks them as damage, so what is
// passed to the builder has to meet them as well.
bool valid_long_text(LongEntryKind kind, std::string_view text) {
  if (text.empty() || text.size() > kMaxLongText) return false;
  if (text.find('\0') != std::string_view::npos) return false;
  // A name is one component: tolvik cuts it after the last separator.
  return kind == LongEntryKind::kPath ||
         text.find_first_of("\\/") == std::string_view::npos;
}

// ---- Builder ----------------------------------------------------------

std::string LongNameIndexBuilder::add(LongEntryKind kind, int32_t number,
                                      std::string_view text) {
  // The builder keeps only what the later sections need and hands the entry back to be written.
  // The caller must write the entries in the order of the calls and leave none out, or the offsets
  // kept here no longer fit the file.
  std::string entry = encode_long_entry(kind, number, text);
  if (!failed_) {
    try {
      if (kind == LongEntryKind::kPath) {
        // The slot remembers where this entry starts, which is the count of bytes before it is
        // added. Slots are not sorted later, and path_of searches them by halves, so paths must be
        // added in ascending record number.
        paths_.emplace_back(number, offset_);
      } else {
        std::string key = long_name_key(text.substr(0, kMaxLongText));
        // The key texts share one string, and a key is kept as position and length, because a
        // pointer into the string would break when it grows. The position is taken before the text
        // is appended.
        key_list_.push_back(Key{keys_.size(), static_cast<uint32_t>(key.size()), number});
        keys_ += key;
      }
    } catch (const std::bad_alloc&) {
      // Running out of memory does not stop the entries: they are still encoded and counted, but
      // finish will refuse to write the index.
      failed_ = true;
    }
  }
  offset_ += entry.size();
  return entry;
}

// Gives out the sections that follow the entries: path slots, sorted keys, block table and
// trailer. A false result can come after some pieces were already given out, so the output is then
// incomplete and must not be used.
bool LongNameIndexBuilder::finish(const std::function<void(std::string_view)>& out) {
  if (failed_) return false;
  try {
    const uint64_t paths_at = offset_;
    std::string piece;
    for (const auto& [number, at] : paths_) {
      append_le32(piece, static_cast<uint32_t>(number));
      append_le64(piece, at);
      if (piece.size() >= kKeyPiece) {
        out(piece);
        piece.clear();
      }
    }
    // Each slot is 12 bytes, a 4-byte record number and an 8-byte offset, so the start of the keys
    // follows from the number of paths.
    const uint64_t keys_at = paths_at + paths_.size() * kLongPathSlot;
    out(piece);
    piece.clear();
    auto text = [&](const Key& key) { return std::string_view(keys_).substr(key.at, key.length); };
    // Equal names are ordered by record number, which gives the strictly rising order that
    // read_block demands.
    std::stable_sort(key_list_.begin(), key_list_.end(), [&](const Key& a, const Key& b) {
      return key_before(text(a), a.record, text(b), b.record);
    });
    // The table is collected while the keys go out, since it stands after them in the file and
    // needs their offsets.
    std::string blocks;
    uint64_t at = keys_at;
    for (std::size_t i = 0; i < key_list_.size(); ++i) {
      const Key& key = key_list_[i];
      if (i % kLongKeyBlockEntries == 0) {
        // at counts the key bytes already handed out and piece holds those still waiting: with at
        // 1000 and 300 bytes in piece, the key will start at 1300.
        append_le64(blocks, at + piece.size());  // where this key will stand
        append_le16(blocks, static_cast<uint16_t>(key.length));
        blocks += text(key);
      }
      append_le32(piece, static_cast<uint32_t>(key.record));
      append_le16(piece, static_cast<uint16_t>(key.length));
      piece += text(key);
      if (piece.size() >= kKeyPiece) {
        at += piece.size();
        out(piece);
        piece.clear();
      }
    }
    // With the last piece counted, at is the end of the keys and so the start of the block table.
    at += piece.size();
    out(piece);
    // The trailer is 40 bytes: two counts, three 8-byte offsets at 8, 16 and 24, the keys per
    // block at 32 and the magic at 36. read_trailer reads the same positions, so both must change
    // together.
    std::string trailer;
    append_le32(trailer, static_cast<uint32_t>(key_list_.size()));
    append_le32(trailer, static_cast<uint32_t>(paths_.size()));
    append_le64(trailer, paths_at);
    append_le64(trailer, keys_at);
    append_le64(trailer, at);
    append_le32(trailer, static_cast<uint32_t>(kLongKeyBlockEntries));
    trailer += kLongTrailerMagic;
    out(blocks);
    out(trailer);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Builds the index in memory in the order a file needs: header, entries, then the sections from
// finish.
std::string make_long_name_index(
    const std::vector<std::pair<LongEntryKind, std::pair<int32_t, std::string>>>& entries) {
  LongNameIndexBuilder builder;
  std::string bytes = long_index_header();
  for (const auto& [kind, entry] : entries) bytes += builder.add(kind, entry.first, entry.second);
  builder.finish([&](std::string_view piece) { bytes += piece; });
  return bytes;
}

// ---- Reader -----------------------------------------------------------

LongIndexOpen LongNameIndexReader::open(std::string_view path_text) {
  // Drops the state of an earlier file, so that its counts, tables and damage mark do not carry
  // over.
  close();
  // An empty path, which stands for no long-name index in the configuration, is answered like a
  // file that cannot be opened.
  if (path_text.empty() || !file_.open(path_text, OpenMode::kRead)) return LongIndexOpen::kMissing;
  // Held for the pass, it is not counted by a fatal exit, as when it was
  // read whole and closed at once.
  file_.set_counted(false);
  char header[kLongHeaderSize];
  if (!read_exactly(file_, 0, header, sizeof header) ||
      std::string_view(header, kLongIndexMagic.size()) != kLongIndexMagic ||
      load_le16(header + kVersionAt + 2) != 0) {
    close();
    return LongIndexOpen::kDamaged;
  }
  uint16_t version = load_le16(header + kVersionAt);
  // The version is looked at before the trailer, so an old file is reported as old and not as
  // damaged.
  if (version == kOldLongIndexVersion) {
    close();
    return LongIndexOpen::kOldVersion;
  }
  if (version != kLongIndexVersion || !read_trailer()) {
    close();
    return LongIndexOpen::kDamaged;
  }
  return LongIndexOpen::kOpened;
}

// The trailer's offsets must lay the sections out one after the other, as
// the builder writes them.
bool LongNameIndexReader::read_trailer() {
  int64_t size = file_.size();
  // The signed comparison also turns away a negative size, before it is cast to unsigned below.
  if (size < static_cast<int64_t>(kLongHeaderSize + kLongTrailerSize)) return false;
  trailer_at_ = static_cast<uint64_t>(size) - kLongTrailerSize;
  char t[kLongTrailerSize];
  if (!read_exactly(file_, trailer_at_, t, sizeof t)) return false;
  names_ = load_le32(t);
  paths_ = load_le32(t + 4);
  entries_end_ = load_le64(t + 8);
  keys_at_ = load_le64(t + 16);
  blocks_at_ = load_le64(t + 24);
  // A table entry and a key each take their head and at least one byte of text. Counts too large
  // for the file are thus refused here, before read_block_table reserves memory by them.
  const uint64_t least_blocks = key_blocks(names_) * (kLongBlockHead + 1);
  const uint64_t least_keys = uint64_t{names_} * (kLongKeyHead + 1);
  // The order of the terms matters: each bound is checked before a subtraction relies on it, as
  // unsigned values would wrap. Without names the last three sections meet: entries ending at 50
  // and one path put the keys, the block table and the trailer all at 62.
  return std::string_view(t + 36, 4) == kLongTrailerMagic &&
         load_le32(t + 32) == kLongKeyBlockEntries && entries_end_ >= kLongHeaderSize &&
         entries_end_ <= trailer_at_ &&
         (trailer_at_ - entries_end_) / kLongPathSlot >= paths_ &&
         keys_at_ == entries_end_ + uint64_t{paths_} * kLongPathSlot && blocks_at_ >= keys_at_ &&
         blocks_at_ <= trailer_at_ && blocks_at_ - keys_at_ >= least_keys &&
         trailer_at_ - blocks_at_ >= least_blocks &&
         (names_ > 0 || (blocks_at_ == keys_at_ && trailer_at_ == blocks_at_));
}

void LongNameIndexReader::close() {
  file_.close();
  damaged_ = false;
  names_ = paths_ = 0;
  entries_end_ = keys_at_ = blocks_at_ = trailer_at_ = 0;
  blocks_read_ = false;
  block_offsets_.clear();
  block_keys_.clear();
  piece_.clear();
  piece_at_ = piece_end_ = 0;
  // The entries start right after the header, so next_name begins there once a file is opened.
  piece_offset_ = kLongHeaderSize;
  last_name_ = last_path_ = 0;
  names_read_ = 0;
  path_number_ = 0;
  path_text_.clear();
}

// Marks the file as damaged until close. The lookups refuse to go on from then, and the mark tells
// damage from a plain end or a missing record, which give the same result.
bool LongNameIndexReader::fail() {
  damaged_ = true;
  return false;
}

// Moves what is left of the piece to its start and reads on after it.
bool LongNameIndexReader::fill_names() {
  if (piece_.size() != kNamePiece) piece_.assign(kNamePiece, '\0');
  std::size_t kept = piece_end_ - piece_at_;
  // Copying forwards suits this move, as the target lies before the source. Views that next_name
  // gave earlier point into this buffer and do not hold beyond this.
  std::copy(piece_.begin() + static_cast<long>(piece_at_),
            piece_.begin() + static_cast<long>(piece_end_), piece_.begin());
  piece_at_ = 0;
  piece_end_ = kept;
  // Takes what fits after the kept bytes but stops at the end of the entries, so path slots are
  // not read as entries.
  std::size_t want = static_cast<std::size_t>(
      std::min<uint64_t>(kNamePiece - kept, entries_end_ - piece_offset_));
  if (!read_exactly(file_, piece_offset_, piece_.data() + kept, want)) return false;
  piece_offset_ += want;
  piece_end_ += want;
  return true;
}

bool LongNameIndexReader::next_name(int32_t& number, std::string_view& text) {
  if (!is_open() || damaged_) return false;
  while (true) {
    // Refills as soon as the largest possible entry might not fit in what is left. An entry cut
    // off after this step therefore runs past the end of the entries and is damage.
    if (piece_end_ - piece_at_ < kLongEntryHead + kMaxLongText && piece_offset_ < entries_end_ &&
        !fill_names()) {
      return fail();
    }
    std::size_t left = piece_end_ - piece_at_;
    if (left == 0) {
      // Every entry read: the trailer must have counted the same names.
      return names_read_ == names_ ? false : fail();
    }
    if (left < kLongEntryHead) return fail();
    const char* head = piece_.data() + piece_at_;
    // char may be signed, so both sides are compared as unsigned bytes.
    unsigned char kind_byte = static_cast<unsigned char>(head[kKindAt]);
    if (kind_byte != static_cast<unsigned char>(LongEntryKind::kMain) &&
        kind_byte != static_cast<unsigned char>(LongEntryKind::kPath)) {
      return fail();
    }
    LongEntryKind kind = static_cast<LongEntryKind>(kind_byte);
    int32_t at_number = load_le32_signed(head + kNumberAt);
    std::size_t length = load_le16(head + kLengthAt);
    // At least a head is left at this point, so the subtraction cannot wrap.
    if (at_number < 1 || length > left - kLongEntryHead) return fail();
    std::string_view at_text(head + kLongEntryHead, length);
    if (!valid_long_text(kind, at_text)) return fail();
    // Names and paths each have their own rising sequence and may be mixed: name 1, path 1, name 2
    // is accepted, but a second name 2 is not.
    int32_t& last = kind == LongEntryKind::kMain ? last_name_ : last_path_;
    if (at_number <= last) return fail();
    last = at_number;
    piece_at_ += kLongEntryHead + length;
    // Path entries are checked like names but not returned; the loop goes on to the next entry.
    // The text returned for a name is a view into the piece and holds until the next call.
    if (kind == LongEntryKind::kMain) {
      if (++names_read_ > names_) return fail();
      number = at_number;
      text = at_text;
      return true;
    }
  }
}

bool LongNameIndexReader::read_block_table() {
  // Set before reading, so a table that failed is not tried again; the damage mark stops later
  // lookups.
  blocks_read_ = true;
  const std::size_t blocks = key_blocks(names_);
  std::vector<char> bytes(static_cast<std::size_t>(trailer_at_ - blocks_at_));
  if (!read_exactly(file_, blocks_at_, bytes.data(), bytes.size())) return fail();
  block_offsets_.reserve(blocks + 1);
  block_keys_.reserve(blocks);
  std::size_t at = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    if (bytes.size() - at < kLongBlockHead) return fail();
    uint64_t offset = load_le64(bytes.data() + at);
    std::size_t length = load_le16(bytes.data() + at + 8);
    at += kLongBlockHead;
    if (length == 0 || length > kMaxLongText || length > bytes.size() - at) return fail();
    std::string key(bytes.data() + at, length);
    at += length;
    // Block offsets must rise, and the first must be the start of the keys, so that no key lies
    // outside a block.
    uint64_t low = b == 0 ? keys_at_ : block_offsets_.back() + 1;
    if (offset < low || offset >= blocks_at_ || (b == 0 && offset != keys_at_)) return fail();
    // Equal first keys are allowed, because one name with many records can run over several
    // blocks.
    if (b > 0 && key < block_keys_.back()) return fail();
    block_offsets_.push_back(offset);
    block_keys_.push_back(std::move(key));
  }
  if (at != bytes.size()) return fail();
  // One more offset closes the last block, so the size of any block is the next offset less its
  // own.
  block_offsets_.push_back(blocks_at_);
  return true;
}

// The bytes of one block of keys, checked to hold its number of keys in
// order, the first being the block table's.
bool LongNameIndexReader::read_block(std::size_t block, std::vector<char>& bytes) {
  uint64_t size = block_offsets_[block + 1] - block_offsets_[block];
  // The size comes from the file, so it is bounded before memory is taken for it.
  if (size > kMaxKeyBlockBytes) return fail();
  bytes.resize(static_cast<std::size_t>(size));
  if (!read_exactly(file_, block_offsets_[block], bytes.data(), bytes.size())) return fail();
  // The last block holds what the full ones leave over: with 10 keys to a block, 23 names would
  // make blocks of 10, 10 and 3. There is at least one block here, since callers stop earlier when
  // there are no names.
  std::size_t expected = block + 1 < block_keys_.size()
                             ? kLongKeyBlockEntries
                             : names_ - (block_keys_.size() - 1) * kLongKeyBlockEntries;
  std::size_t at = 0;
  std::string_view previous;
  int32_t previous_record = 0;
  for (std::size_t i = 0; i < expected; ++i) {
    if (bytes.size() - at < kLongKeyHead) return fail();
    int32_t record = load_le32_signed(bytes.data() + at);
    std::size_t length = load_le16(bytes.data() + at + 4);
    at += kLongKeyHead;
    if (record < 1 || length == 0 || length > bytes.size() - at) return fail();
    std::string_view key(bytes.data() + at, length);
    at += length;
    // The first key must match the table, as the search picks its block by it; each later one must
    // come strictly after the key before.
    if (i == 0 ? key != block_keys_[block]
               : !key_before(previous, previous_record, key, record)) {
      return fail();
    }
    previous = key;
    previous_record = record;
  }
  return at == bytes.size() || fail();
}

bool LongNameIndexReader::find_keys(
    std::string_view text, bool prefix,
    const std::function<bool(std::string_view key, int32_t record)>& found) {
  // True means that the search ran without damage, not that a key was found; matches are reported
  // through found alone.
  if (!is_open() || damaged_) return false;
  if (names_ == 0) return true;
  // The table is read at the first search that needs it and kept until close.
  if (!blocks_read_ && !read_block_table()) return false;
  if (damaged_) return false;
  // The last block that begins before the text: equal keys may begin in it.
  auto first = std::lower_bound(block_keys_.begin(), block_keys_.end(), text,
                                [](const std::string& key, std::string_view t) { return key < t; });
  // Goes one block back from the first whose key is not below the text. With first keys A, C, C, F
  // and the text C the search starts in block A, whose last keys may already be C.
  std::size_t block = first == block_keys_.begin()
                          ? 0
                          : static_cast<std::size_t>(first - block_keys_.begin()) - 1;
  for (; block < block_keys_.size(); ++block) {
    // read_block has checked each length against the block, so the walk below needs no bounds
    // checks of its own.
    if (!read_block(block, block_bytes_)) return false;
    std::size_t at = 0;
    while (at < block_bytes_.size()) {
      int32_t record = load_le32_signed(block_bytes_.data() + at);
      std::size_t length = load_le16(block_bytes_.data() + at + 4);
      std::string_view key(block_bytes_.data() + at + kLongKeyHead, length);
      at += kLongKeyHead + length;
      bool begins = key.substr(0, text.size()) == text;
      if (begins && (prefix || key.size() == text.size())) {
        // The callback ends the search by returning false. Its key is a view into the block, which
        // the next block overwrites.
        if (!found(key, record)) return true;
      } else if (key > text && !begins) {
        // Keys are sorted, so nothing after this one can begin with the text. For AB the walk
        // passes AA, goes on through AB and ABC, and stops at AC.
        return true;
      }
    }
  }
  return true;
}

// The pointer leads to a text kept in the reader, which the next successful lookup of another
// record replaces. A null result can mean a record without a slot as well as damage.
const std::string* LongNameIndexReader::path_of(int32_t record) {
  if (!is_open() || damaged_ || record < 1 || paths_ == 0) return nullptr;
  if (record == path_number_) return &path_text_;
  // The last slot whose number is not above the record's.
  std::size_t low = 0;
  std::size_t high = paths_;
  char slot[kLongPathSlot];
  // The halving ends with low at the first slot whose number is not below the record's. With slots
  // 2, 5 and 9, record 5 ends at slot 1; record 6 ends at slot 2, which holds 9, and so has no
  // path.
  while (low < high) {
    std::size_t middle = low + (high - low) / 2;
    if (!read_exactly(file_, entries_end_ + middle * kLongPathSlot, slot, sizeof slot)) {
      fail();
      return nullptr;
    }
    if (load_le32_signed(slot) < record) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (low == paths_ ||
      !read_exactly(file_, entries_end_ + low * kLongPathSlot, slot, sizeof slot) ||
      load_le32_signed(slot) != record) {
    return nullptr;
  }
  // The entry the slot points to must be that path record's, whole.
  uint64_t at = load_le64(slot + 4);
  char head[kLongEntryHead];
  // The offset comes from the file, so it must lie among the entries before anything is read there
  // or subtracted from their end.
  if (at < kLongHeaderSize || at > entries_end_ || entries_end_ - at < kLongEntryHead ||
      !read_exactly(file_, at, head, sizeof head) ||
      static_cast<unsigned char>(head[kKindAt]) != static_cast<unsigned char>(LongEntryKind::kPath) ||
      load_le32_signed(head + kNumberAt) != record) {
    fail();
    return nullptr;
  }
  std::size_t length = load_le16(head + kLengthAt);
  // The length is a 16-bit value, so this takes at most 65535 bytes even before it is checked
  // against the entries.
  std::string text(length, '\0');
  if (length > entries_end_ - at - kLongEntryHead ||
      !read_exactly(file_, at + kLongEntryHead, text.data(), length) ||
      !valid_long_text(LongEntryKind::kPath, text)) {
    fail();
    return nullptr;
  }
  // The text is kept only after it passed the checks, so a failed lookup leaves the one held
  // before in place.
  path_number_ = record;
  path_text_ = std::move(text);
  return &path_text_;
}

// Uses up the pass of next_name: it goes on from where that stood and leaves it at the end, so the
// file must be opened again to read the names after it.
bool LongNameIndexReader::check_whole() {
  if (!is_open() || damaged_) return false;
  int32_t number = 0;
  std::string_view text;
  // The loop body is empty because next_name does the checking; it returns false at the end and on
  // damage alike, hence the test that follows.
  while (next_name(number, text)) {
  }
  if (damaged_) return false;
  // Every path slot names its own entry.
  char slot[kLongPathSlot];
  int32_t previous = 0;
  for (uint32_t p = 0; p < paths_; ++p) {
    if (!read_exactly(file_, entries_end_ + std::size_t{p} * kLongPathSlot, slot, sizeof slot) ||
        load_le32_signed(slot) <= previous) {
      return fail();
    }
    previous = load_le32_signed(slot);
    // Clears the kept path, so that path_of really reads the entry behind this slot and does not
    // answer from an earlier lookup.
    path_number_ = 0;
    if (path_of(previous) == nullptr) return fail();
  }
  if (names_ == 0) return true;
  if (!blocks_read_ && !read_block_table()) return false;
  if (damaged_) return false;
  std::string last;
  // read_block checks the order inside one block, and the comparison of first keys covers the step
  // from block to block.
  for (std::size_t block = 0; block < block_keys_.size(); ++block) {
    if (!read_block(block, block_bytes_)) return false;
    if (block_keys_[block] < last) return fail();
    last = block_keys_[block];
  }
  return true;
}
