// The name index of a set: every main record's name collected, sorted in bounded memory and written.
#include "tolvik/name_index_writer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "common/host/replacement.h"
#include "common/index_records.h"
#include "common/little_endian.h"

namespace {

// The room the runs being merged share for the entries read back from
// them (at least kLeastMergeEntries and at most kMostMergeEntries a run at
// a time).
constexpr std::size_t kMergeBytes = std::size_t{1} << 20;
constexpr std::size_t kLeastMergeEntries = 32;
constexpr std::size_t kMostMergeEntries = 4096;
// Entries the merging thread reads from each run of a group at a time,
// and collects before it writes.
constexpr std::size_t kGroupReadEntries = 512;
constexpr std::size_t kGroupWriteEntries = 4096;

// The groups of sort_run: the first key byte and the high half of the next.
constexpr int kLeadShift = 52;
constexpr std::size_t kLeads = std::size_t{1} << 12;

// One run being merged: its entries read so far and where the rest lies.
struct RunCursor {
  HostFile* file = nullptr;
  char* bytes = nullptr;  // room for `room` entries
  std::size_t room = 0;   // entries read at a time
  std::size_t at = 0;
  std::size_t held = 0;
  int64_t next_offset = 0;
  std::size_t left = 0;  // entries not yet read
  NameEntry current;
};

bool refill(RunCursor& run) {
  std::size_t count = std::min(run.room, run.left);
  long want = static_cast<long>(count * kNameEntrySize);
  if (run.file->read_at(run.next_offset, run.bytes, static_cast<std::size_t>(want)) != want) {
    return false;
  }
  run.next_offset += want;
  run.left -= count;
  run.held = count;
  run.at = 0;
  return true;
}

// Moves the run to its next entry; false at its end or on a read error.
inline bool advance(RunCursor& run, bool& failed) {
  if (run.at == run.held) [[unlikely]] {
    if (run.left == 0) return false;
    if (!refill(run)) {
      failed = true;
      return false;
    }
  }
  run.current = decode_name_entry(run.bytes + run.at * kNameEntrySize);
  ++run.at;
  return true;
}

// The key a run stands for in the merge once it is at its end: above every
// entry (no record is numbered that high).
constexpr NameEntry kPastEveryEntry{~uint64_t{0}, ~uint64_t{0}, ~uint32_t{0}};

// Merges the runs first to last, the smallest entry first, each read per_run entries at a time into its part of room. A tree
// of the runs' current entries holds at each inner node the run that lost
// the comparison there, and at node 0 the one that won them all: after the
// winner's entry, only its way from its leaf up is compared again. Each
// entry goes to emit as the run holds it (its bytes and their values);
// false when a read failed or emit did.
// Whether a comes before b, as NameEntry's order, in one expression.
inline bool before(const NameEntry& a, const NameEntry& b) {
  return (a.high < b.high) |
         ((a.high == b.high) & ((a.low < b.low) | ((a.low == b.low) & (a.record < b.record))));
}

template <class Runs, class Emit>
bool merge_spans(Runs first, Runs last, char* room, std::size_t per_run, Emit&& emit) {
  const std::size_t count = static_cast<std::size_t>(last - first);
  if (count == 0) return true;
  std::vector<RunCursor> cursors(count);
  bool failed = false;
  uint64_t left = 0;
  for (std::size_t r = 0; r < count; ++r) {
    cursors[r].file = first[r].file;
    cursors[r].room = per_run;
    cursors[r].bytes = room + r * per_run * kNameEntrySize;
    cursors[r].next_offset = first[r].offset;
    cursors[r].left = first[r].count;
    left += first[r].count;
    if (!advance(cursors[r], failed)) cursors[r].current = kPastEveryEntry;
  }
  if (failed) return false;
  // Leaves are the nodes count to 2 * count - 1, run r at count + r.
  std::vector<std::size_t> tree(count);
  auto winner_below = [&](auto& self, std::size_t node) -> std::size_t {
    if (node >= count) return node - count;
    std::size_t a = self(self, 2 * node);
    std::size_t b = self(self, 2 * node + 1);
    if (cursors[b].current < cursors[a].current) std::swap(a, b);
    tree[node] = b;
    return a;
  };
  std::size_t winner = winner_below(winner_below, 1 < count ? 1 : count);
  for (; left > 0; --left) {
    RunCursor& run = cursors[winner];
    if (!emit(run.bytes + (run.at - 1) * kNameEntrySize, run.current)) return false;
    if (!advance(run, failed)) {
      if (failed) return false;
      run.current = kPastEveryEntry;
    }
    // Without branches: which run wins a comparison cannot be foreseen.
    for (std::size_t node = (count + winner) / 2; node > 0; node /= 2) {
      const std::size_t other = tree[node];
      const bool lost = before(cursors[other].current, cursors[winner].current);
      tree[node] = lost ? winner : other;
      winner = lost ? other : winner;
    }
  }
  return true;
}

// Writes keys as the file holds them, kNameKeySize bytes each.
void write_keys(BlockWriter& out, const std::vector<std::pair<uint64_t, uint64_t>>& keys) {
  char key[kNameEntrySize];
  for (const auto& [high, low] : keys) {
    NameEntry entry;
    entry.high = high;
    entry.low = low;
    encode_name_entry(entry, key);
    out.write(std::string_view(key, kNameKeySize));
  }
}

}  // namespace

std::string directory_of(const std::string& host) {
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

void NameIndexWriter::set_scratch_directory(std::string directory) {
  scratch_directory_ = std::move(directory);
  remove_stale_scratch_files(scratch_directory_);
}

bool NameIndexWriter::make_room() {
  if (failed_) return false;
  try {
    run_.resize(run_entries_);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
  return !failed_;
}

void NameIndexWriter::make_keys(std::vector<NameEntry>& entries) {
  static_assert(2 * sizeof(uint64_t) == kNameKeySize);
  char field[kNameKeySize];
  for (NameEntry& entry : entries) {
    std::memcpy(field, &entry.high, sizeof entry.high);
    std::memcpy(field + sizeof entry.high, &entry.low, sizeof entry.low);
    bool separated = false;
    entry = name_field_entry(field, entry.record, separated);
    if (separated) separated_.push_back(entry.record);
  }
}

bool NameIndexWriter::hand_over_run() {
  // Opened here: the other threads only write and read them.
  if (!scratch_.is_open() && !scratch_.open_scratch(scratch_directory_)) return false;
  if (!merged_scratch_.is_open() && !merged_scratch_.open_scratch(scratch_directory_)) {
    return false;
  }
  if (!sorter_.wait()) return false;
  run_.swap(full_);
  filled_ = 0;
  handed_ = true;
  sorter_.run([this] {
    try {
      make_keys(full_);
      return spill(full_, true);
    } catch (const std::bad_alloc&) {
      return false;
    }
  });
  return true;
}

// Sorts the entries into sorted_: by the first two key bytes into their
// places (in record order, as they came), then each group by the rest.
void NameIndexWriter::sort_run(const std::vector<NameEntry>& entries) {
  starts_.assign(kLeads + 1, 0);
  for (const NameEntry& entry : entries) ++starts_[(entry.high >> kLeadShift) + 1];
  for (std::size_t lead = 1; lead <= kLeads; ++lead) starts_[lead] += starts_[lead - 1];
  sorted_.resize(entries.size());
  next_.assign(starts_.begin(), starts_.end() - 1);
  for (const NameEntry& entry : entries) sorted_[next_[entry.high >> kLeadShift]++] = entry;
  for (std::size_t lead = 0; lead < kLeads; ++lead) {
    if (starts_[lead + 1] - starts_[lead] > 1) {
      std::sort(sorted_.begin() + starts_[lead], sorted_.begin() + starts_[lead + 1]);
    }
  }
}

// The sorted entries go to the scratch file in one write, encoded into the
// room of the entries, no longer needed.
bool NameIndexWriter::spill(std::vector<NameEntry>& entries, bool may_group) {
  sort_run(entries);
  static_assert(sizeof(NameEntry) >= kNameEntrySize);
  char* bytes = reinterpret_cast<char*>(entries.data());
  for (std::size_t i = 0; i < sorted_.size(); ++i) {
    encode_name_entry(sorted_[i], bytes + i * kNameEntrySize);
  }
  Run run{&scratch_, scratch_size_, entries.size()};
  if (!scratch_.write(std::string_view(bytes, entries.size() * kNameEntrySize))) return false;
  scratch_size_ += static_cast<int64_t>(entries.size() * kNameEntrySize);
  runs_.push_back(run);
  return !may_group || runs_.size() < group_runs_ || hand_over_group();
}

bool NameIndexWriter::hand_over_group() {
  if (!merger_.wait()) return false;
  group_.swap(runs_);
  runs_.clear();
  merger_.run([this] {
    try {
      return merge_group();
    } catch (const std::bad_alloc&) {
      return false;
    }
  });
  return true;
}

bool NameIndexWriter::merge_group() {
  const std::size_t read_bytes = group_.size() * kGroupReadEntries * kNameEntrySize;
  group_room_.resize(read_bytes + kGroupWriteEntries * kNameEntrySize);
  char* out = group_room_.data() + read_bytes;
  const std::size_t out_most = kGroupWriteEntries * kNameEntrySize;
  std::size_t used = 0;
  Run merged{&merged_scratch_, merged_size_, 0};
  auto write_out = [&] {
    if (used == 0) return true;
    if (!merged_scratch_.write(std::string_view(out, used))) return false;
    merged_size_ += static_cast<int64_t>(used);
    used = 0;
    return true;
  };
  bool ok = merge_spans(group_.begin(), group_.end(), group_room_.data(), kGroupReadEntries,
                        [&](const char* bytes, const NameEntry&) {
                          if (used == out_most && !write_out()) return false;
                          std::memcpy(out + used, bytes, kNameEntrySize);
                          used += kNameEntrySize;
                          ++merged.count;
                          return true;
                        });
  if (!ok || !write_out()) return false;
  group_.clear();
  merged_runs_.push_back(merged);
  return true;
}

void NameIndexWriter::add_block_key(const NameEntry& entry) {
  if (key_count_ % kNameTopBlocks == 0) top_keys_.emplace_back(entry.high, entry.low);
  ++key_count_;
  if (!handed_) {
    block_keys_.emplace_back(entry.high, entry.low);
    return;
  }
  char key[kNameEntrySize];
  encode_name_entry(entry, key);
  key_bytes_.append(key, kNameKeySize);
  if (key_bytes_.size() < key_bytes_most_) return;
  if (keys_at_ < 0) keys_at_ = scratch_size_;
  if (!scratch_.write(key_bytes_)) failed_ = true;
  scratch_size_ += static_cast<int64_t>(key_bytes_.size());
  key_bytes_.clear();
}

void NameIndexWriter::put_entry(BlockWriter& out, const NameEntry& entry) {
  char bytes[kNameEntrySize];
  encode_name_entry(entry, bytes);
  put_encoded(out, bytes, entry);
}

void NameIndexWriter::put_encoded(BlockWriter& out, const char* bytes, const NameEntry& entry) {
  if (written_ % kNameBlockEntries == 0) add_block_key(entry);
  out.write(std::string_view(bytes, kNameEntrySize));
  ++written_;
}

// The block keys after the entries: those held, or those of the scratch
// file and the last ones collected.
bool NameIndexWriter::write_block_keys(BlockWriter& out) {
  write_keys(out, block_keys_);
  if (keys_at_ >= 0) {
    std::string bytes(key_bytes_most_, '\0');
    for (int64_t at = keys_at_; at < scratch_size_;) {
      std::size_t want = static_cast<std::size_t>(
          std::min<int64_t>(static_cast<int64_t>(key_bytes_most_), scratch_size_ - at));
      if (scratch_.read_at(at, bytes.data(), want) != static_cast<long>(want)) return false;
      out.write(std::string_view(bytes.data(), want));
      at += static_cast<int64_t>(want);
    }
  }
  out.write(key_bytes_);
  return !failed_;
}

void NameIndexWriter::write_sorted(BlockWriter& out) {
  sort_run(run_);
  for (const NameEntry& entry : sorted_) put_entry(out, entry);
}

// Merges every run of the scratch files, the runs sharing the room for
// what is read back, so that it is the same for any number of runs.
bool NameIndexWriter::merge_runs(BlockWriter& out) {
  runs_.insert(runs_.begin(), merged_runs_.begin(), merged_runs_.end());
  const std::size_t per_run = std::clamp(kMergeBytes / kNameEntrySize / runs_.size(),
                                         kLeastMergeEntries, kMostMergeEntries);
  std::vector<char> room(per_run * runs_.size() * kNameEntrySize);
  return merge_spans(runs_.begin(), runs_.end(), room.data(), per_run,
                     [&](const char* bytes, const NameEntry& entry) {
                       put_encoded(out, bytes, entry);
                       return true;
                     });
}

bool NameIndexWriter::finish(BlockWriter& out, const FileIdentity& main,
                             uint32_t spellings_size,
                             const std::function<bool(BlockWriter&)>& write_spellings) {
  // The runs handed over are written and merged (or failed) before
  // anything else.
  if (handed_ && !sorter_.wait()) failed_ = true;
  sorter_.stop();
  if (handed_ && !merger_.wait()) failed_ = true;
  merger_.stop();
  if (failed_) return false;
  try {
    // The last entries, the separated records among them.
    run_.resize(filled_);
    make_keys(run_);
    NameIndexHeader header;
    header.entries = count_;
    header.separated = static_cast<uint32_t>(separated_.size());
    header.main = main;
    header.spellings = spellings_size;
    out.write(encode_name_header(header));
    if (!handed_) block_keys_.reserve(name_blocks(count_));
    bool ok = true;
    if (!handed_) {
      write_sorted(out);
    } else {
      ok = run_.empty() || spill(run_, false);
      // The merge needs only its buffers.
      std::vector<NameEntry>().swap(run_);
      std::vector<NameEntry>().swap(full_);
      std::vector<NameEntry>().swap(sorted_);
      std::vector<char>().swap(group_room_);
      ok = ok && merge_runs(out);
    }
    if (!ok || written_ != count_ || !write_block_keys(out)) return false;
    for (uint32_t record : separated_) {
      char bytes[sizeof record];
      store_le32(bytes, record);
      out.write(std::string_view(bytes, sizeof bytes));
    }
    // The top keys: every kNameTopBlocks-th block key.
    write_keys(out, top_keys_);
    if (spellings_size > 0 && !write_spellings(out)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  scratch_.close();
  merged_scratch_.close();
  return !out.failed();
}
