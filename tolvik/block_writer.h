// An index file written through a large buffer, in whole blocks, beside the file it replaces.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/replacement.h"
#include "tolvik/worker.h"

// Bytes collected before a block is written. Each file has two blocks, one
// collected and one in writing; the description index, ten times the size
// of the main index, has large ones, which the system writes at less cost
// per byte.
inline constexpr std::size_t kWriteBlock = std::size_t{1} << 18;
inline constexpr std::size_t kLargeWriteBlock = std::size_t{1} << 20;

// Writes one file through a buffer, under a temporary name beside its final
// name; the final name keeps its old file until put_in_place. The bytes on
// disk are exactly those given to write, in order, once flush has been
// called. A file not put in place is removed when the writer goes.
// A full block is written by a thread of its own while the next one is
// collected in a second buffer, so that the kernel's copy of a block and
// the work that makes the next one overlap.
class BlockWriter {
 public:
  explicit BlockWriter(std::size_t block = kWriteBlock) : block_(block) {}
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Creates the temporary file for the final name a path text gives; false
  // when it cannot be created (see ReplacementFile::create).
  bool create(std::string_view final_text);
  bool is_open() const { return file_.is_open(); }
  // Collects bytes, writing a block whenever the buffer is full.
  void write(std::string_view bytes) {
    if (used_ + bytes.size() <= block_ && !bytes.empty()) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      write_past_block(bytes);
    }
  }
  // Writes what is collected; false when this or any earlier write failed.
  bool flush();
  // Flushes and closes; false when any write failed.
  bool close();
  // The identity of the temporary as written so far (flush first).
  bool identity(FileIdentity& out) { return file_.is_open() && file_.file().identity(out); }
  // The host path the file is put in place under.
  const std::string& final_path() const { return file_.final_path(); }
  // Whether a write to the file has failed.
  bool failed() const { return failed_; }
  // Renames the closed file onto its final name; false when that fails.
  bool put_in_place();
  // The temporary of the closed file, for a switch of its whole set.
  ReplacementFile& replacement() { return file_; }
  // Removes the file written so far; the final name keeps its old file.
  void discard();

 private:
  void hand_over_block();
  void write_now(std::string_view bytes);
  void write_past_block(std::string_view bytes);

  std::size_t block_;
  ReplacementFile file_;
  std::unique_ptr<char[]> buffer_;  // block_ bytes once created
  std::unique_ptr<char[]> spare_;   // the block in writing, once one was full
  std::size_t used_ = 0;
  bool failed_ = false;
  // Declared after file_: it ends (its block written) before the file goes.
  Worker writes_;
};
