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
  // With a page size, a block ends where the page of the record asked for
  // ends (when the block would reach past it), so that a read brings in no
  // page beyond the ones the records asked for lie in: a file read at
  // scattered places costs a page for each of them, not two.
  RecordBlockReader(std::size_t record_size, std::size_t block_records, std::size_t page = 0);

  // Forgets the block: the file was opened anew or closed.
  void reset();

  // Copies record number (1-based) into bytes (record_size of them);
  // false when it lies outside the file or cannot be read.
  bool read(HostFile& file, int32_t number, char* bytes);
  // Asks the system to bring the record's bytes into the page cache,
  // unless the block asked for last holds them: the records of one family
  // are asked for once.
  void will_need(HostFile& file, int32_t number);

 private:
  // The bytes of a block that begins at offset.
  std::size_t block_bytes(int64_t offset) const;

  std::size_t record_size_;
  std::size_t block_size_;
  std::size_t page_;  // 0: blocks are not bounded by pages
  std::unique_ptr<char[]> block_;  // made at the first read
  int64_t block_offset_ = -1;  // file offset of block_[0], -1 for none
  std::size_t block_filled_ = 0;
  int64_t ahead_offset_ = -1;  // the block asked for last, -1 for none
};
