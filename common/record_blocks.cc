// Records of a held index file read a few at a time, for the files of one area or family that follow each other.
#include "common/record_blocks.h"

#include <algorithm>
#include <cstring>

// Serves records by number out of one buffered block that starts at the last record read from the
// file. A read first looks in that block and goes to the file only on a miss, which moves the
// block to the record asked for. The block is not tied to a HostFile, so reset must come before
// reads of another one.
RecordBlockReader::RecordBlockReader(std::size_t record_size, std::size_t block_records,
                                     std::size_t page)
    : record_size_(record_size),
      block_size_(record_size * std::max<std::size_t>(block_records, 1)),
      page_(page) {}

std::size_t RecordBlockReader::block_bytes(int64_t offset) const {
  if (page_ == 0) return block_size_;
  const int64_t page = static_cast<int64_t>(page_);
  const int64_t record_end = offset + static_cast<int64_t>(record_size_);
  // Rounds up to the end of the page holding the record's last byte: with 100-byte records and
  // 4096-byte pages, offset 3900 gives 4096 and room for one record, offset 4000 gives 8192 and
  // room for 41.
  const int64_t page_end = (record_end + page - 1) / page * page;
  // Whole records only, the one asked for always among them.
  const int64_t whole = std::max<int64_t>(
      (page_end - offset) / static_cast<int64_t>(record_size_) * static_cast<int64_t>(record_size_),
      static_cast<int64_t>(record_size_));
  return static_cast<std::size_t>(std::min<int64_t>(static_cast<int64_t>(block_size_), whole));
}

void RecordBlockReader::reset() {
  block_offset_ = -1;
  block_filled_ = 0;
  ahead_offset_ = -1;
}

void RecordBlockReader::will_need(HostFile& file, int32_t number) {
  if (number < 1) return;
  const int64_t size = static_cast<int64_t>(record_size_);
  const int64_t offset = static_cast<int64_t>(number - 1) * size;
  if (ahead_offset_ >= 0 && offset >= ahead_offset_ &&
      offset + size <= ahead_offset_ + static_cast<int64_t>(block_bytes(ahead_offset_))) {
    return;
  }
  file.will_need(offset, record_size_);
  ahead_offset_ = offset;
}

bool RecordBlockReader::read(HostFile& file, int32_t number, char* bytes) {
  const int64_t file_size = file.size();
  const int64_t size = static_cast<int64_t>(record_size_);
  // The product is taken in 64 bits, so a large number cannot wrap; a partial record at the file's
  // end is refused.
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
      std::min<int64_t>(static_cast<int64_t>(block_bytes(offset)), file_size - offset));
  long got = file.read_at(offset, block_.get(), wanted);
  // A short read still counts once it holds the first record; block_filled_ keeps later hits
  // within the bytes that arrived.
  if (got >= size) {
    block_offset_ = offset;
    block_filled_ = static_cast<std::size_t>(got);
    std::memcpy(bytes, block_.get(), record_size_);
    return true;
  }
  // The failed read may have overwritten the buffer, so its old offset no longer holds.
  reset();
  return file.read_at(offset, bytes, record_size_) == static_cast<long>(record_size_);
}
