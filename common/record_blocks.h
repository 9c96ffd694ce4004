// Records of a held index file read a few at a time, for the files of one area or family that follow each other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "common/host/files.h"

// Reads fixed-size records of one open index file through a block of the
// records from the one asked for on: the next records asked for mostly
// lie in it (the path record of every area, the descriptions of a family
// of files). A record is read only when it lies wholly inside the file's
// size as it was opened, as a single read of it would; a block that
// cannot be read falls back to that single read.
class RecordBlockReader {
 public:
  RecordBlockReader(std::size_t record_size, std::size_t block_records);

  // Forgets the block: the file was opened anew or closed.
  void reset();

  // Copies record number (1-based) into bytes (record_size of them);
  // false when it lies outside the file or cannot be read.
  bool read(HostFile& file, int32_t number, char* bytes);

 private:
  std::size_t record_size_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;  // made at the first read
  int64_t block_offset_ = -1;  // file offset of block_[0], -1 for none
  std::size_t block_filled_ = 0;
};
