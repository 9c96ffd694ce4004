// The spelling of area directories kept with a name index: each path record's directory as the host spells it, so that a call opens it without listing its parents.
#include "common/area_spelling.h"

#include <algorithm>
#include <limits>

#include "common/index_records.h"
#include "common/little_endian.h"
#include "common/name_index.h"

namespace {

// Writes, checks and reads a table that lets a call reuse resolved directories. The encoders build
// it from one entry per path record behind a head and an offset list, and the whole-table check
// walks a finished one with the same decoder the reader uses. A reader must be opened first: it
// ties the table to one path index through the identity in the head. Each lookup then goes from
// record number to offsets to entry, and the entry counts only while its guards match the
// directories on disk. A failed step gives an empty result, not an error.
constexpr std::size_t kLengthSize = 2;
// Offsets read at a time by the check of a whole table.
constexpr std::size_t kCheckOffsets = 4096;
// A table up to this size is read whole once a call has met that many
// areas (one read in place of two for every area after them); a larger
// one, of a set with many areas, is read an entry at a time, as is the
// table of a call that meets few areas.
constexpr uint32_t kHeldTableBytes = 64 * 1024;
// The count is raised before it is compared, so entries one to four are read singly and the fifth
// brings in the whole table.
constexpr int kEntriesBeforeHolding = 4;

// Takes a 16-bit length and that many bytes from the front of bytes.
bool take_text(std::string_view& bytes, std::size_t most, std::string& text) {
  if (bytes.size() < kLengthSize) return false;
  std::size_t length = load_le16(bytes.data());
  bytes.remove_prefix(kLengthSize);
  // The length prefix is already gone here, so the length is compared with the bytes that really
  // follow it.
  if (length > most || length > bytes.size()) return false;
  text.assign(bytes.data(), length);
  bytes.remove_prefix(length);
  return true;
}

void append_text(std::string& out, std::string_view text) {
  // The length is cut to 16 bits without a check, so callers must keep texts short; decoding
  // accepts far less than 65535 anyway.
  append_le16(out, static_cast<uint16_t>(text.size()));
  out += text;
}

// Whether a guard's start of host names one of its directories: "/" or a
// start that a "/" follows.
bool names_directory_of(const std::string& host, std::size_t length) {
  // For host "/srv/files" length 4 passes, as a "/" stands at index 4, while 3 fails and 10, the
  // whole host, is refused. Length 1 is the root, which has no "/" after it.
  if (length == 0 || length >= host.size() || host.front() != '/') return false;
  return length == 1 || host[length] == '/';
}

// Sets records even when it returns false, so a caller must discard the number on failure, as open
// does by closing.
bool head_fits(const char* head, const FileIdentity& path_index, uint32_t& records) {
  records = load_le32(head);
  FileIdentity made_for;
  made_for.device = load_le64(head + 8);
  made_for.inode = load_le64(head + 16);
  made_for.size = static_cast<int64_t>(load_le64(head + 24));
  made_for.modified_seconds = static_cast<int64_t>(load_le64(head + 32));
  made_for.modified_nanoseconds = static_cast<int64_t>(load_le64(head + 40));
  return load_le32(head + 4) == 0 && made_for == path_index;
}

}  // namespace

// Bounds are not checked here: an entry with too many guards or too long a text is encoded but
// refused by decode_area_spelling. The order and widths of the guard fields must match the fixed
// positions read there.
std::string encode_area_spelling(const AreaSpelling& spelling) {
  std::string out;
  append_text(out, spelling.text);
  append_text(out, spelling.host);
  append_le16(out, static_cast<uint16_t>(spelling.guards.size()));
  for (const SpellingGuard& guard : spelling.guards) {
    append_le16(out, guard.length);
    append_le64(out, guard.state.device);
    append_le64(out, guard.state.inode);
    append_le64(out, static_cast<uint64_t>(guard.state.changed_seconds));
    append_le32(out, guard.state.changed_nanoseconds);
  }
  return out;
}

// On failure spelling may be left partly filled, so its content counts only after true.
bool decode_area_spelling(std::string_view bytes, AreaSpelling& spelling) {
  if (bytes.size() > kMaxSpellingEntry) return false;
  if (!take_text(bytes, kMaxSpelledText, spelling.text) ||
      !take_text(bytes, kMaxSpelledHost, spelling.host) || bytes.size() < kLengthSize) {
    return false;
  }
  std::size_t count = load_le16(bytes.data());
  bytes.remove_prefix(kLengthSize);
  // The rest must be exactly the guards: two need 60 bytes, and 59 or 61 are refused. This also
  // makes the fixed-position reads below stay within the bytes.
  if (count > kMaxSpellingGuards || bytes.size() != count * kSpellingGuardSize) return false;
  spelling.guards.assign(count, SpellingGuard{});
  for (SpellingGuard& guard : spelling.guards) {
    const char* in = bytes.data();
    guard.length = load_le16(in);
    guard.state.device = load_le64(in + 2);
    guard.state.inode = load_le64(in + 10);
    guard.state.changed_seconds = static_cast<int64_t>(load_le64(in + 18));
    guard.state.changed_nanoseconds = load_le32(in + 26);
    if (!names_directory_of(spelling.host, guard.length)) return false;
    bytes.remove_prefix(kSpellingGuardSize);
  }
  // A host directory is absolute and holds no NUL, which would end it
  // early where the system is given it.
  return !spelling.text.empty() && !spelling.host.empty() && spelling.host.front() == '/' &&
         spelling.host.find('\0') == std::string::npos;
}

std::string encode_spelling_head(const FileIdentity& path_index, uint32_t records) {
  std::string out;
  append_le32(out, records);
  append_le32(out, 0);
  append_le64(out, path_index.device);
  append_le64(out, path_index.inode);
  append_le64(out, static_cast<uint64_t>(path_index.size));
  append_le64(out, static_cast<uint64_t>(path_index.modified_seconds));
  append_le64(out, static_cast<uint64_t>(path_index.modified_nanoseconds));
  return out;
}

std::string encode_spelling_table(const FileIdentity& path_index,
                                  const std::vector<std::string>& entries) {
  if (entries.size() > std::numeric_limits<uint32_t>::max()) return {};
  std::string out = encode_spelling_head(path_index, static_cast<uint32_t>(entries.size()));
  // The first entry starts behind one offset more than there are entries. Two entries of 40 and 0
  // bytes give offsets 60, 100 and 100: the repeated offset marks the empty entry, and the last is
  // the table's size.
  uint64_t at = kSpellingHeadSize + (entries.size() + 1) * kSpellingOffsetSize;
  for (const std::string& entry : entries) {
    // Checked before each narrowing, since at is 64 bits wide and would otherwise wrap silently in
    // the stored offset.
    if (at > std::numeric_limits<uint32_t>::max()) return {};
    append_le32(out, static_cast<uint32_t>(at));
    at += entry.size();
  }
  if (at > std::numeric_limits<uint32_t>::max()) return {};
  append_le32(out, static_cast<uint32_t>(at));
  for (const std::string& entry : entries) out += entry;
  return out;
}

bool spelling_table_whole(HostFile& file, int64_t at, uint32_t size) {
  char head[kSpellingHeadSize];
  if (size < kSpellingHeadSize + kSpellingOffsetSize ||
      file.read_at(at, head, sizeof head) != static_cast<long>(sizeof head)) {
    return false;
  }
  const uint64_t records = load_le32(head);
  // Computed in 64 bits, so that even the largest record count cannot wrap; once first is known to
  // be within size, it fits 32 bits again.
  const uint64_t first = kSpellingHeadSize + (records + 1) * kSpellingOffsetSize;
  if (load_le32(head + 4) != 0 || first > size) return false;
  // The offsets a piece at a time, each entry on its own: what is held
  // stays small whatever the header says.
  std::vector<char> offsets(kCheckOffsets * kSpellingOffsetSize);
  std::string entry;
  AreaSpelling spelling;
  uint32_t previous = static_cast<uint32_t>(first);
  // Runs through n == records because of the closing offset; n itself advances in the inner loop.
  for (uint64_t n = 0; n <= records;) {
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kCheckOffsets, records + 1 - n));
    const long want = static_cast<long>(count * kSpellingOffsetSize);
    if (file.read_at(at + static_cast<int64_t>(kSpellingHeadSize + n * kSpellingOffsetSize),
                     offsets.data(), static_cast<std::size_t>(want)) != want) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i, ++n) {
      const uint32_t offset = load_le32(offsets.data() + i * kSpellingOffsetSize);
      // The first offset must equal the end of the offset list, so no gap can hide there. As
      // previous starts at that value, the first round has no entry to read.
      if ((n == 0 && offset != first) || offset < previous || offset > size ||
          offset - previous > kMaxSpellingEntry) {
        return false;
      }
      if (offset > previous) {
        entry.resize(offset - previous);
        if (file.read_at(at + previous, entry.data(), entry.size()) !=
                static_cast<long>(entry.size()) ||
            !decode_area_spelling(entry, spelling)) {
          return false;
        }
      }
      previous = offset;
    }
  }
  // The closing offset must meet the size exactly, which refuses bytes left after the last entry.
  return previous == size;
}

bool AreaSpellingReader::open(std::string_view name_index_text, const FileIdentity& path_index) {
  close();
  if (name_index_text.empty() || !file_.open(name_index_text, OpenMode::kRead)) return false;
  char header_bytes[kNameHeaderSize];
  char head[kSpellingHeadSize];
  NameIndexHeader header;
  // The order matters: the header must decode before its sizes are used, and the head is read only
  // once the file size agrees. The last condition puts the whole offset list inside the table,
  // which read_entry relies on for its 32-bit positions.
  bool taken =
      file_.read_at(0, header_bytes, sizeof header_bytes) == static_cast<long>(sizeof header_bytes) &&
      decode_name_header(std::string_view(header_bytes, sizeof header_bytes), header) &&
      header.spellings >= kSpellingHeadSize + kSpellingOffsetSize &&
      name_index_file_size(header) == file_.size() &&
      file_.read_at(name_spellings_at(header), head, sizeof head) == static_cast<long>(sizeof head) &&
      head_fits(head, path_index, records_) &&
      int64_t{records_} == path_index.size / int64_t{kPathRecordSize} &&
      kSpellingHeadSize + (uint64_t{records_} + 1) * kSpellingOffsetSize <= header.spellings;
  if (!taken) {
    close();
    return false;
  }
  table_at_ = name_spellings_at(header);
  table_size_ = header.spellings;
  return true;
}

void AreaSpellingReader::hold_small_table() {
  if (!held_.empty() || table_size_ > kHeldTableBytes || ++entries_read_ <= kEntriesBeforeHolding) {
    return;
  }
  held_.resize(table_size_);
  if (file_.read_at(table_at_, held_.data(), held_.size()) != static_cast<long>(held_.size())) {
    // An empty held_ means not held, so after a failed read the entries still come from the file,
    // and the next one tries to hold the table again.
    held_.clear();
  }
}

bool AreaSpellingReader::read_table(uint32_t from, char* bytes, std::size_t n) {
  if (!held_.empty()) {
    // Written as a subtraction so that a large n cannot overflow the sum.
    if (from > held_.size() || n > held_.size() - from) return false;
    std::copy_n(held_.data() + from, n, bytes);
    return true;
  }
  return file_.read_at(table_at_ + from, bytes, n) == static_cast<long>(n);
}

void AreaSpellingReader::close() {
  file_.close();
  table_at_ = 0;
  table_size_ = 0;
  records_ = 0;
  held_.clear();
  entries_read_ = 0;
  // Remembered states last only until here, so a directory changed after its first look is seen
  // anew only after the next open.
  states_.clear();
}

bool AreaSpellingReader::read_entry(int32_t number, AreaSpelling& spelling) {
  if (number < 1 || static_cast<uint32_t>(number) > records_) return false;
  hold_small_table();
  char offsets[2 * kSpellingOffsetSize];
  // Record 3 has its pair of offsets at 48 + 2 * 4 = 56: the start of its entry and the start of
  // the next.
  const uint32_t offsets_at = static_cast<uint32_t>(
      kSpellingHeadSize + std::size_t{static_cast<uint32_t>(number) - 1} * kSpellingOffsetSize);
  if (!read_table(offsets_at, offsets, sizeof offsets)) return false;
  const uint32_t from = load_le32(offsets);
  const uint32_t to = load_le32(offsets + kSpellingOffsetSize);
  // Equal offsets are an empty entry, a record without a spelling, and end here like a damaged
  // pair.
  if (from >= to || to > table_size_ || to - from > kMaxSpellingEntry) return false;
  std::string bytes(to - from, '\0');
  if (!read_table(from, bytes.data(), bytes.size())) return false;
  return decode_area_spelling(bytes, spelling);
}

bool AreaSpellingReader::guard_holds(const std::string& host, const SpellingGuard& guard) {
  std::string directory = host.substr(0, guard.length);
  auto known = states_.find(directory);
  if (known == states_.end()) {
    DirectoryState state;
    // Stays empty when the state cannot be had, and is stored that way, so later guards on that
    // directory fail without asking the system again.
    std::optional<DirectoryState> seen;
    if (directory_state(directory, state)) seen = state;
    known = states_.emplace(std::move(directory), seen).first;
  }
  return known->second.has_value() && *known->second == guard.state;
}

std::string AreaSpellingReader::directory(int32_t number, std::string_view path_text) {
  AreaSpelling spelling;
  // Comparing the text keeps an entry from serving a record number whose path text is not the one
  // it was made for.
  if (!is_open() || !read_entry(number, spelling) || spelling.text != path_text) return {};
  for (const SpellingGuard& guard : spelling.guards) {
    if (!guard_holds(spelling.host, guard)) return {};
  }
  // The directories whose components were found as written need only be
  // there: the directory itself is.
  DirectoryState state;
  if (!directory_state(spelling.host, state)) return {};
  return spelling.host;
}
