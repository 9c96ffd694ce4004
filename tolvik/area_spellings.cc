// The spelling of each path record's directory, found while a set is built and written with its name index.
#include "tolvik/area_spellings.h"

#include <algorithm>
#include <limits>

#include "common/host/clock.h"
#include "common/host/path.h"
#include "common/little_endian.h"

namespace {

// Resolves path texts to host directories and collects one encoded entry for each, then writes
// them as a table of head, offsets and entries. Entries gather in pending_, which spill moves to a
// scratch file once it reaches 64 KiB, if one can be opened; ends_ holds the running end of each
// entry. The table is written from the scratch bytes first and pending_ after them, which keeps
// the order of the add calls. A failed spill is final: later adds do nothing and write_table
// returns false.
bool is_separator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool spell_area_directory(std::string_view text, int64_t now, AreaSpelling& spelling) {
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  if (rest.empty() || !is_separator(rest.front()) || text.size() > kMaxSpelledText) return false;
  spelling.text = std::string(text);
  spelling.host = host_path(text);
  spelling.guards.clear();
  if (spelling.host.empty() || spelling.host.front() != '/' ||
      spelling.host.size() > kMaxSpelledHost) {
    return false;
  }
  std::vector<std::string_view> written = split_components(rest);
  std::vector<std::string_view> found = split_components(spelling.host);
  if (written.size() != found.size()) return false;
  DirectoryState state;
  if (!directory_state(spelling.host, state)) return false;
  // Where each component's parent ends in the host path: after "/" for the
  // first, after the component before it for the others.
  std::size_t parent_end = 1;
  // A component spelled differently on the host depends on its parent's listing, so the parent's
  // state is kept as a guard. For "\PUB\X" found as "/pub/x" the guards have lengths 1 ("/") and 4
  // ("/pub").
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (written[i] != found[i]) {
      if (spelling.guards.size() == kMaxSpellingGuards) return false;
      SpellingGuard guard;
      guard.length = static_cast<uint16_t>(parent_end);
      if (!directory_state(spelling.host.substr(0, parent_end), guard.state) ||
          !directory_state_settled(guard.state, now)) {
        return false;
      }
      spelling.guards.push_back(guard);
    }
    parent_end = static_cast<std::size_t>(found[i].data() - spelling.host.data()) + found[i].size();
  }
  return true;
}

bool AreaSpellings::spill() {
  if (!scratch_tried_) {
    scratch_tried_ = true;
    scratch_.open_scratch(scratch_directory_);
  }
  // Without a scratch file the entries stay in memory.
  if (!scratch_.is_open()) return true;
  const std::string_view bytes = pending_;
  if (!scratch_.write(bytes)) return false;
  spilled_ += static_cast<int64_t>(bytes.size());
  pending_.clear();
  return true;
}

void AreaSpellings::add(std::string_view path_text) {
  if (failed_) return;
  AreaSpelling spelling;
  if (spell_area_directory(path_text, epoch_seconds(), spelling)) {
    const std::string entry = encode_area_spelling(spelling);
    pending_ += entry;
    size_ += entry.size();
  }
  // A text that could not be spelled still gets an end, equal to the one before it, so that entry
  // numbers keep matching the path records.
  ends_.push_back(size_ > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(size_));
  if (pending_.size() >= kSpellingPendingBytes && !spill()) failed_ = true;
}

uint32_t AreaSpellings::table_size() const {
  const uint64_t size = kSpellingHeadSize + (ends_.size() + 1) * kSpellingOffsetSize + size_;
  return size > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(size);
}

bool AreaSpellings::write_table(BlockWriter& out, const FileIdentity& path_index) {
  if (failed_) return false;
  if (table_size() == 0) return true;
  out.write(encode_spelling_head(path_index, static_cast<uint32_t>(ends_.size())));
  const uint32_t first =
      static_cast<uint32_t>(kSpellingHeadSize + (ends_.size() + 1) * kSpellingOffsetSize);
  char offset[kSpellingOffsetSize];
  store_le32(offset, first);
  out.write(std::string_view(offset, sizeof offset));
  // There is one offset more than entries, so entry i runs from offset i to offset i + 1. Entries
  // of 10 and 0 bytes give first, first + 10 and first + 10.
  for (uint32_t end : ends_) {
    store_le32(offset, first + end);
    out.write(std::string_view(offset, sizeof offset));
  }
  std::string bytes(kSpellingPendingBytes, '\0');
  for (int64_t at = 0; at < spilled_;) {
    const std::size_t want = static_cast<std::size_t>(
        std::min<int64_t>(static_cast<int64_t>(bytes.size()), spilled_ - at));
    if (scratch_.read_at(at, bytes.data(), want) != static_cast<long>(want)) return false;
    out.write(std::string_view(bytes.data(), want));
    at += static_cast<int64_t>(want);
  }
  out.write(pending_);
  scratch_.close();
  return true;
}
