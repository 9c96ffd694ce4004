// The name index of a set: every main record's name collected, sorted in bounded memory and written.
#include "tolvik/name_index_writer.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "common/host/replacement.h"
#include "common/little_endian.h"

namespace {

// The room the runs being merged share for the entries read back from
// them (at least kLeastMergeEntries and at most kMostMergeEntries a run at
// a time).
constexpr std::size_t kMergeBytes = std::size_t{1} << 20;
constexpr std::size_t kLeastMergeEntries = 32;
constexpr std::size_t kMostMergeEntries = 4096;

// The groups of sort_run: the first key byte and the high half of the next.
constexpr int kLeadShift = 52;
constexpr std::size_t kLeads = std::size_t{1} << 12;

// One run being merged: its entries read so far and where the rest lies.
struct RunCursor {
  std::vector<char> bytes;
  std::size_t room = 0;  // entries read at a time
  std::size_t at = 0;
  std::size_t held = 0;
  int64_t next_offset = 0;
  std::size_t left = 0;  // entries not yet read
  NameEntry current;
};

bool refill(HostFile& scratch, RunCursor& run) {
  std::size_t count = std::min(run.room, run.left);
  long want = static_cast<long>(count * kNameEntrySize);
  if (scratch.read_at(run.next_offset, run.bytes.data(), static_cast<std::size_t>(want)) != want) {
    return false;
  }
  run.next_offset += want;
  run.left -= count;
  run.held = count;
  run.at = 0;
  return true;
}

// Moves the run to its next entry; false at its end or on a read error.
bool advance(HostFile& scratch, RunCursor& run, bool& failed) {
  if (run.at == run.held) {
    if (run.left == 0) return false;
    if (!refill(scratch, run)) {
      failed = true;
      return false;
    }
  }
  run.current = decode_name_entry(run.bytes.data() + run.at * kNameEntrySize);
  ++run.at;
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

void NameIndexWriter::add(const char* main_record) {
  if (failed_) return;
  try {
    if (run_.capacity() < run_entries_) run_.reserve(run_entries_);
    run_.push_back(make_name_entry(main_record, count_));
    if (is_separated_name(main_record)) separated_.push_back(count_);
    ++count_;
    if (run_.size() == run_entries_ && !spill()) failed_ = true;
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

// Sorts the run into sorted_: the entries by the first two key bytes into
// their places (in record order, as they came), then each group by the rest.
void NameIndexWriter::sort_run() {
  starts_.assign(kLeads + 1, 0);
  for (const NameEntry& entry : run_) ++starts_[(entry.high >> kLeadShift) + 1];
  for (std::size_t lead = 1; lead <= kLeads; ++lead) starts_[lead] += starts_[lead - 1];
  sorted_.resize(run_.size());
  next_.assign(starts_.begin(), starts_.end() - 1);
  for (const NameEntry& entry : run_) sorted_[next_[entry.high >> kLeadShift]++] = entry;
  for (std::size_t lead = 0; lead < kLeads; ++lead) {
    if (starts_[lead + 1] - starts_[lead] > 1) {
      std::sort(sorted_.begin() + starts_[lead], sorted_.begin() + starts_[lead + 1]);
    }
  }
}

// Sorts the run held and appends it to the scratch file in one write: the
// sorted entries are encoded into the room of the run, no longer needed.
bool NameIndexWriter::spill() {
  if (!scratch_.is_open() && !scratch_.open_scratch(scratch_directory_)) return false;
  sort_run();
  static_assert(sizeof(NameEntry) >= kNameEntrySize);
  char* bytes = reinterpret_cast<char*>(run_.data());
  for (std::size_t i = 0; i < sorted_.size(); ++i) {
    encode_name_entry(sorted_[i], bytes + i * kNameEntrySize);
  }
  Run run{scratch_size_, run_.size()};
  if (!scratch_.write(std::string_view(bytes, run_.size() * kNameEntrySize))) return false;
  scratch_size_ += static_cast<int64_t>(run_.size() * kNameEntrySize);
  runs_.push_back(run);
  run_.clear();
  return true;
}

void NameIndexWriter::add_block_key(const NameEntry& entry) {
  if (key_count_ % kNameTopBlocks == 0) top_keys_.emplace_back(entry.high, entry.low);
  ++key_count_;
  if (runs_.empty()) {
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
  sort_run();
  for (const NameEntry& entry : sorted_) put_entry(out, entry);
}

// Merges the runs of the scratch file, the smallest entry first: a heap of
// the runs' current entries, whose top is replaced by the next entry of its
// run and sifted down.
bool NameIndexWriter::merge_runs(BlockWriter& out) {
  struct Head {
    NameEntry entry;
    std::size_t run;
  };
  std::vector<RunCursor> cursors(runs_.size());
  std::vector<Head> heap;
  bool failed = false;
  auto later = [](const Head& a, const Head& b) { return b.entry < a.entry; };
  // The runs share the room for what is read back, so that it is the same
  // for any number of runs.
  const std::size_t room = std::clamp(kMergeBytes / kNameEntrySize / runs_.size(),
                                      kLeastMergeEntries, kMostMergeEntries);
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    cursors[r].room = room;
    cursors[r].bytes.resize(room * kNameEntrySize);
    cursors[r].next_offset = runs_[r].offset;
    cursors[r].left = runs_[r].count;
    if (advance(scratch_, cursors[r], failed)) heap.push_back({cursors[r].current, r});
  }
  std::make_heap(heap.begin(), heap.end(), later);
  while (!heap.empty() && !failed) {
    RunCursor& run = cursors[heap.front().run];
    // The entry goes out as the run holds it.
    put_encoded(out, run.bytes.data() + (run.at - 1) * kNameEntrySize, heap.front().entry);
    if (advance(scratch_, run, failed)) {
      heap.front().entry = run.current;
    } else {
      heap.front() = heap.back();
      heap.pop_back();
    }
    // Sifts the new top down to its place.
    std::size_t at = 0;
    const std::size_t size = heap.size();
    while (true) {
      std::size_t child = 2 * at + 1;
      if (child >= size) break;
      if (child + 1 < size && heap[child + 1].entry < heap[child].entry) ++child;
      if (!(heap[child].entry < heap[at].entry)) break;
      std::swap(heap[at], heap[child]);
      at = child;
    }
  }
  return !failed;
}

bool NameIndexWriter::finish(BlockWriter& out, const FileIdentity& main,
                             uint32_t spellings_size,
                             const std::function<bool(BlockWriter&)>& write_spellings) {
  if (failed_) return false;
  try {
    NameIndexHeader header;
    header.entries = count_;
    header.separated = static_cast<uint32_t>(separated_.size());
    header.main = main;
    header.spellings = spellings_size;
    out.write(encode_name_header(header));
    if (runs_.empty()) block_keys_.reserve(name_blocks(count_));
    bool ok = true;
    if (runs_.empty()) {
      write_sorted(out);
    } else {
      ok = run_.empty() || spill();
      // The merge needs only its buffers.
      std::vector<NameEntry>().swap(run_);
      std::vector<NameEntry>().swap(sorted_);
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
  return !out.failed();
}
