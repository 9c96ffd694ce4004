// An index file written through a large buffer, in whole blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/host/files.h"

// Bytes collected before a block is written.
inline constexpr std::size_t kWriteBlock = std::size_t{1} << 20;

// Writes one file through a buffer. The bytes on disk are exactly those
// given to write, in order, once flush has been called.
class BlockWriter {
 public:
  BlockWriter() = default;
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  // Creates (or empties) the file named by a path text; false when it
  // cannot be created.
  bool create(std::string_view path_text);
  bool is_open() const { return file_.is_open(); }
  // Collects bytes, writing a block whenever the buffer is full.
  void write(std::string_view bytes);
  // Writes what is collected; false when this or any earlier write failed.
  bool flush();
  // Flushes and closes; false when any write failed.
  bool close();
  // Whether a write to the file has failed.
  bool failed() const { return failed_; }

 private:
  void write_block(std::string_view bytes);

  HostFile file_;
  std::string buffer_;
  bool failed_ = false;
};
