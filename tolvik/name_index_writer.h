// The name index of a set: every main record's name collected, sorted in bounded memory and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/host/files.h"
#include "common/index_records.h"
#include "common/name_index.h"
#include "tolvik/block_writer.h"
#include "tolvik/worker.h"

// Entries sorted in memory before a run goes to the scratch file: with the
// buffer the sort moves them through and the one being filled meanwhile,
// about 1 MB, so that the memory of a build stays about the same for any
// size.
inline constexpr std::size_t kNameRunEntries = std::size_t{1} << 14;
// Bytes of block keys collected before they go to the scratch file.
inline constexpr std::size_t kNameKeyBytes = std::size_t{1} << 16;
// Sorted runs merged into one while the build goes on, so that the merge
// at the end takes tens of runs in large reads, not hundreds in small ones.
inline constexpr std::size_t kNameGroupRuns = 16;

// Collects the entries of one set in the order of its main records and
// writes the name index once the main index is complete. Up to one run of
// entries is held; more go sorted into a file without a name in the name
// index's directory and are merged from there. A full run is made into
// keys, sorted and written by a thread of its own while the next one is
// collected, and every group_runs of those runs are merged into one by a
// third thread, into a second such file.
class NameIndexWriter {
 public:
  explicit NameIndexWriter(std::size_t run_entries = kNameRunEntries,
                           std::size_t key_bytes = kNameKeyBytes,
                           std::size_t group_runs = kNameGroupRuns)
      : run_entries_(run_entries < 2 ? 2 : run_entries),
        key_bytes_most_(key_bytes < kNameKeySize ? kNameKeySize : key_bytes),
        group_runs_(group_runs < 2 ? 2 : group_runs) {}
  NameIndexWriter(const NameIndexWriter&) = delete;
  NameIndexWriter& operator=(const NameIndexWriter&) = delete;

  // The directory (host path) that takes the scratch file; the named
  // scratch files that killed builds left there are removed.
  void set_scratch_directory(std::string directory);
  // The next main record, as written.
  void add(const char* main_record) {
    if (filled_ == run_.size() && !make_room()) return;
    // The name field as it is: the sorting thread makes it a key.
    NameEntry& entry = run_[filled_++];
    std::memcpy(&entry.high, main_record + kMainNameAt, sizeof entry.high);
    std::memcpy(&entry.low, main_record + kMainNameAt + sizeof entry.high, sizeof entry.low);
    entry.record = count_++;
    if (filled_ == run_entries_ && !hand_over_run()) failed_ = true;
  }
  // Writes the whole name index for the main index of that identity, the
  // spelling table of its path records at its end; false when a scratch
  // write or read failed, memory ran out or a write to out failed.
  bool finish(BlockWriter& out, const FileIdentity& main, std::string_view spellings = {}) {
    return finish(out, main, static_cast<uint32_t>(spellings.size()), [&](BlockWriter& to) {
      to.write(spellings);
      return true;
    });
  }
  // The same with a table of that size that write_spellings writes (false
  // when it cannot).
  bool finish(BlockWriter& out, const FileIdentity& main, uint32_t spellings_size,
              const std::function<bool(BlockWriter&)>& write_spellings);

  // A sorted run in one of the scratch files.
  struct Run {
    HostFile* file = nullptr;
    int64_t offset = 0;
    std::size_t count = 0;
  };

 private:
  // Gives run_ room for a run; false when memory ran out or the writer
  // has failed.
  bool make_room();
  // Turns the name fields that add keeps into keys, noting the separated
  // records; the sorting thread's work, or finish's.
  void make_keys(std::vector<NameEntry>& entries);
  // Sorts entries (keys) into sorted_.
  void sort_run(const std::vector<NameEntry>& entries);
  // Hands the full run to the sorting thread; false when the run before
  // it failed.
  bool hand_over_run();
  // Sorts the keys and appends them to the scratch file; with group_runs_
  // runs there, hands them to the merging thread.
  bool spill(std::vector<NameEntry>& entries, bool may_group);
  bool hand_over_group();
  // Merges group_ into one run of the second scratch file.
  bool merge_group();
  void write_sorted(BlockWriter& out);
  bool merge_runs(BlockWriter& out);
  void put_entry(BlockWriter& out, const NameEntry& entry);
  // The same for an entry as its bytes are (read back from a run).
  void put_encoded(BlockWriter& out, const char* bytes, const NameEntry& entry);
  void add_block_key(const NameEntry& entry);
  bool write_block_keys(BlockWriter& out);

  std::size_t run_entries_;
  std::size_t key_bytes_most_;
  std::size_t group_runs_;
  std::string scratch_directory_;
  // The entries being collected: each a name field as the main record
  // holds it (in high and low) and its record.
  std::vector<NameEntry> run_;
  std::size_t filled_ = 0;  // of run_, whose size is a whole run once it has room
  // What the sorting thread alone uses while it works: the run handed to
  // it, and the run in order, made by sort_run.
  std::vector<NameEntry> full_;
  std::vector<NameEntry> sorted_;
  std::vector<uint32_t> starts_;   // where each group of sort_run begins
  std::vector<uint32_t> next_;
  std::vector<Run> runs_;          // sorted runs not handed to the merging thread
  std::vector<uint32_t> separated_;
  // What the merging thread alone uses while it works: the runs it
  // merges, the runs it made and the room of its reads and writes.
  std::vector<Run> group_;
  std::vector<Run> merged_runs_;
  std::vector<char> group_room_;
  // The block keys: held for a set of one run; with runs, they go after
  // them into the scratch file through key_bytes_, so that the memory of a
  // build stays the same for any size. Every kNameTopBlocks-th is a top key.
  std::vector<std::pair<uint64_t, uint64_t>> block_keys_;
  std::vector<std::pair<uint64_t, uint64_t>> top_keys_;
  std::string key_bytes_;
  std::size_t key_count_ = 0;
  int64_t keys_at_ = -1;
  HostFile scratch_;
  int64_t scratch_size_ = 0;
  HostFile merged_scratch_;  // the runs the merging thread made
  int64_t merged_size_ = 0;
  uint32_t count_ = 0;
  uint64_t written_ = 0;
  bool failed_ = false;
  bool handed_ = false;  // a run went to the sorting thread
  // Declared last: they end (their work written) before the buffers go;
  // the sorting thread hands work to the merging one.
  Worker merger_;
  Worker sorter_;
};

// The directory part of a host path ("." when it has none).
std::string directory_of(const std::string& host);
