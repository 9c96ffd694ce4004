// The whole-file check of a name index beside the main index it is to
// serve, as varnek CFG runs it.
#include "common/name_index_check.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/area_spelling.h"
#include "common/index_records.h"
#include "common/little_endian.h"

namespace {

// Entries read at once by the whole-file check.
constexpr std::size_t kCheckChunkEntries = 4096;

// Every entry of the file in order, each record once, and every block key
// the key of its block's first entry.
bool entries_in_order(HostFile& file, const NameIndexHeader& header) {
  const std::size_t blocks = name_blocks(header.entries);
  std::vector<char> keys(blocks * kNameKeySize);
  const int64_t keys_at =
      static_cast<int64_t>(kNameHeaderSize + std::size_t{header.entries} * kNameEntrySize);
  if (!keys.empty() &&
      file.read_at(keys_at, keys.data(), keys.size()) != static_cast<long>(keys.size())) {
    return false;
  }
  std::vector<bool> seen(header.entries, false);
  std::vector<char> chunk(kCheckChunkEntries * kNameEntrySize);
  NameEntry previous;
  for (std::size_t at = 0; at < header.entries;) {
    std::size_t count = std::min<std::size_t>(kCheckChunkEntries, header.entries - at);
    long want = static_cast<long>(count * kNameEntrySize);
    if (file.read_at(static_cast<int64_t>(kNameHeaderSize + at * kNameEntrySize), chunk.data(),
                     static_cast<std::size_t>(want)) != want) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i, ++at) {
      NameEntry entry = decode_name_entry(chunk.data() + i * kNameEntrySize);
      if (entry.record >= header.entries || seen[entry.record]) return false;
      if (at > 0 && !(previous < entry)) return false;
      seen[entry.record] = true;
      previous = entry;
      if (at % kNameBlockEntries != 0) continue;
      const char* key = keys.data() + at / kNameBlockEntries * kNameKeySize;
      if (!entry.same_key(decode_name_key(key))) return false;
    }
  }
  if (!name_has_top_keys(header)) return true;
  // Each top key is the key of its group's first block.
  const std::size_t tops = name_top_keys(header.entries);
  std::vector<char> top(tops * kNameKeySize);
  if (!top.empty() && file.read_at(static_cast<int64_t>(name_top_keys_at(header)), top.data(),
                                   top.size()) != static_cast<long>(top.size())) {
    return false;
  }
  for (std::size_t g = 0; g < tops; ++g) {
    if (std::memcmp(top.data() + g * kNameKeySize,
                    keys.data() + g * kNameTopBlocks * kNameKeySize, kNameKeySize) != 0) {
      return false;
    }
  }
  return true;
}

// The separated records: increasing, each within the main index.
bool separated_in_order(HostFile& file, const NameIndexHeader& header) {
  std::vector<char> bytes(std::size_t{header.separated} * 4);
  const int64_t at = static_cast<int64_t>(kNameHeaderSize +
                                          std::size_t{header.entries} * kNameEntrySize +
                                          name_blocks(header.entries) * kNameKeySize);
  if (!bytes.empty() &&
      file.read_at(at, bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) {
    return false;
  }
  for (std::size_t s = 0; s < header.separated; ++s) {
    uint32_t record = load_le32(bytes.data() + s * 4);
    if (record >= header.entries) return false;
    if (s > 0 && record <= load_le32(bytes.data() + (s - 1) * 4)) return false;
  }
  return true;
}

}  // namespace

NameIndexFit check_name_index_file(std::string_view path_text, const FileIdentity& main) {
  HostFile file;
  if (path_text.empty() || !file.open(path_text, OpenMode::kRead)) return NameIndexFit::kDamaged;
  char bytes[kNameHeaderSize];
  NameIndexHeader header;
  if (file.read_at(0, bytes, sizeof bytes) != static_cast<long>(sizeof bytes) ||
      !decode_name_header(std::string_view(bytes, sizeof bytes), header)) {
    return NameIndexFit::kDamaged;
  }
  if (name_index_file_size(header) != file.size() || !entries_in_order(file, header) ||
      !separated_in_order(file, header) ||
      (header.spellings > 0 &&
       !spelling_table_whole(file, name_spellings_at(header), header.spellings))) {
    return NameIndexFit::kDamaged;
  }
  if (!(header.main == main)) return NameIndexFit::kOtherMain;
  // Made for this main index, it holds one entry for each of its records.
  if (int64_t{header.entries} != main.size / int64_t{kMainRecordSize}) {
    return NameIndexFit::kDamaged;
  }
  return NameIndexFit::kFits;
}
