// Records of a held index file read a few at a time, for the files of one area or family that follow each other.
#include "common/record_blocks.h"

#include <algorithm>
#include <cstring>

RecordBlockReader::RecordBlockReader(std::size_t record_size, std::size_t block_records)
    : record_size_(record_size),
      block_size_(record_size * std::max<std::size_t>(block_records, 1)) {}

void RecordBlockReader::reset() {
  block_offset_ = -1;
  block_filled_ = 0;
}

bool RecordBlockReader::read(HostFile& file, int32_t number, char* bytes) {
  const int64_t file_size = file.size();
  const int64_t size = static_cast<int64_t>(record_size_);
  if (number < 1 || file_size < 0 || static_cast<int64_t>(number) * size > file_size) {
    return false;
  }
  const int64_t offset = static_cast<int64_t>(number - 1) * size;
  if (block_offset_ >= 0 && offset >= block_offset_ &&
      offset + size <= block_offset_ + static_cast<int64_t>(block_filled_)) {
    std::memcpy(bytes, block_.get() + (offset - block_offset_), record_size_);
    return true;
  }
  if (!block_) block_.reset(new char[block_size_]);
  // The block reaches no further than the file's size as it was opened.
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<int64_t>(static_cast<int64_t>(block_size_), file_size - offset));
  long got = file.read_at(offset, block_.get(), wanted);
  if (got >= size) {
    block_offset_ = offset;
    block_filled_ = static_cast<std::size_t>(got);
    std::memcpy(bytes, block_.get(), record_size_);
    return true;
  }
  reset();
  return file.read_at(offset, bytes, record_size_) == static_cast<long>(record_size_);
}
