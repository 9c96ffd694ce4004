// The three record layouts of an index set, their codec, writer and reader.
#include "common/index_records.h"

#include <algorithm>

#include <cstring>

#include "common/little_endian.h"
#include "common/text.h"

namespace {

// Copies the text up to its NUL, cut to leave room for the terminator, and
// terminates it; the bytes after the terminator are left as they were.
void put_text(char* field, std::size_t width, std::string_view text) {
  // One byte of the field is kept for the terminator, so a 16-byte name field takes at most 15
  // characters and a longer text is cut there.
  std::size_t length = text.size() < width - 1 ? text.size() : width - 1;
  // An empty view may have no bytes at all behind it.
  if (length > 0) {
    // The search covers just the part that fits, and a NUL found there shortens the copy further:
    // the five bytes A, B, NUL, C, D are stored as AB.
    const void* nul = std::memchr(text.data(), '\0', length);
    if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    std::memcpy(field, text.data(), length);
  }
  field[length] = '\0';
}

// The text of a field up to its NUL (the whole field when it has none).
std::string_view get_text(const char* field, std::size_t width) {
  return up_to_nul(std::string_view(field, width));
}

// Whether record number lies wholly inside a file of the given size.
bool record_inside(int64_t file_size, int32_t number, std::size_t size) {
  // Record numbers count from 1, so 0 and negative numbers have no place in a file; a negative
  // size is refused too.
  if (number < 1 || file_size < 0) return false;
  // The product is formed in 64 bits because a large record number times the record size does not
  // fit in 32. Path record 3 ends at byte 3 * 124 = 372, so a file of 371 bytes does not hold it.
  int64_t end = static_cast<int64_t>(number) * static_cast<int64_t>(size);
  return end <= file_size;
}

// Fetches one record by its 1-based number. The buffer must have room for size bytes, and what it
// holds counts only when the result is true.
bool read_record(HostFile& file, int32_t number, std::size_t size,
                 char* bytes) {
  if (!record_inside(file.size(), number, size)) return false;
  // Record 1 starts at offset 0 and path record 3 at 248. The check before has ruled out numbers
  // below 1, so the offset cannot be negative.
  int64_t offset =
      static_cast<int64_t>(number - 1) * static_cast<int64_t>(size);
  // A short read counts as a failure, so the callers do not decode a half-filled buffer.
  return file.read_at(offset, bytes, size) == static_cast<long>(size);
}

}  // namespace

MainIndexRecord decode_main_record(const char* bytes) {
  MainIndexRecord record;
  record.name = std::string(get_text(bytes + kMainNameAt, kMainNameField));
  record.path_no = load_le32_signed(bytes + kMainPathNoAt);
  record.desc_no = load_le32_signed(bytes + kMainDescNoAt);
  record.on_cd = load_le16(bytes + kMainOnCdAt);
  return record;
}

PathIndexRecord decode_path_record(const char* bytes) {
  PathIndexRecord record;
  record.path = std::string(get_text(bytes + kPathTextAt, kPathField));
  record.password =
      std::string(get_text(bytes + kPathPasswordAt, kPasswordField));
  record.access_level = load_le32_signed(bytes + kPathAccessAt);
  return record;
}

DescIndexRecord decode_desc_record(const char* bytes) {
  DescIndexRecord record;
  record.text = std::string(get_text(bytes + kDescTextAt, kDescField));
  return record;
}

std::string_view IndexSetWriter::encode_main(const MainIndexRecord& record) {
  put_text(main_buffer_ + kMainNameAt, kMainNameField, record.name);
  // The cast keeps the bit pattern, so a negative number survives the round trip: -1 is stored as
  // four FF bytes and load_le32_signed gives -1 back.
  store_le32(main_buffer_ + kMainPathNoAt, static_cast<uint32_t>(record.path_no));
  store_le32(main_buffer_ + kMainDescNoAt, static_cast<uint32_t>(record.desc_no));
  store_le16(main_buffer_ + kMainOnCdAt, record.on_cd);
  // The two bytes at offset 26 belong to no field of MainIndexRecord; they are set to zero and
  // fill the record up to its 28 bytes.
  store_le16(main_buffer_ + kMainPaddingAt, 0);
  return std::string_view(main_buffer_, kMainRecordSize);
}

std::string_view IndexSetWriter::encode_path(const PathIndexRecord& record) {
  put_text(path_buffer_ + kPathTextAt, kPathField, record.path);
  put_text(path_buffer_ + kPathPasswordAt, kPasswordField, record.password);
  store_le32(path_buffer_ + kPathAccessAt, static_cast<uint32_t>(record.access_level));
  return std::string_view(path_buffer_, kPathRecordSize);
}

// The text field takes up the whole 270-byte record, so the cut leaves at most 269 characters and
// the NUL.
std::string_view IndexSetWriter::encode_desc_text(std::string_view text) {
  put_text(desc_buffer_ + kDescTextAt, kDescField, text);
  return std::string_view(desc_buffer_, kDescRecordSize);
}

std::string_view IndexSetWriter::encode_desc(const DescIndexRecord& record) {
  return encode_desc_text(record.text);
}

bool IndexSetWriter::append_main(HostFile& file,
                                 const MainIndexRecord& record) {
  return file.write(encode_main(record));
}

bool IndexSetWriter::append_path(HostFile& file,
                                 const PathIndexRecord& record) {
  return file.write(encode_path(record));
}

bool IndexSetWriter::append_desc(HostFile& file,
                                 const DescIndexRecord& record) {
  return file.write(encode_desc(record));
}

// Resets the position and the partial-end mark before opening, so one reader can go through
// several files in turn; the buffer of an earlier open is kept.
bool MainIndexReader::open(std::string_view path_text) {
  file_.close();
  at_ = 0;
  filled_ = 0;
  partial_end_ = false;
  if (!file_.open(path_text, OpenMode::kRead)) return false;
  // Left uninitialised: only bytes that a read filled are ever looked at.
  if (!buffer_) buffer_.reset(new char[kMainReadBlock]);
  return true;
}

// Moves the unread rest to the front and reads until a whole record is
// there or the file ends; false when no whole record is left.
bool MainIndexReader::refill(std::size_t most) {
  // At least two records of room are asked for. Inside the loop fewer than 28 bytes are held, so
  // the read below has at least 29 bytes of room and is not asked for nothing.
  most = std::clamp(most, 2 * kMainRecordSize, kMainReadBlock);
  // Both callers come here with less than one record unread, so at most 27 bytes are moved.
  std::size_t rest = filled_ - at_;
  if (rest > 0) std::memmove(buffer_.get(), buffer_.get() + at_, rest);
  at_ = 0;
  filled_ = rest;
  // A read may give less than a record, so reading goes on until 28 bytes are there; it does not
  // try to fill the whole block.
  while (filled_ < kMainRecordSize) {
    long got = file_.read(buffer_.get() + filled_, most - filled_);
    // The end of the file and a read error both stop the stream here; bytes still held are then
    // too few for a record.
    if (got <= 0) {
      partial_end_ = filled_ > 0;
      return false;
    }
    filled_ += static_cast<std::size_t>(got);
  }
  return true;
}

const char* MainIndexReader::next_raw() {
  if (!file_.is_open()) return nullptr;
  if (filled_ - at_ < kMainRecordSize && !refill()) return nullptr;
  const char* record = buffer_.get() + at_;
  at_ += kMainRecordSize;
  return record;
}

std::string_view MainIndexReader::next_block(std::size_t most) {
  if (!file_.is_open()) return {};
  if (filled_ - at_ < kMainRecordSize && !refill(most)) return {};
  // Rounds down to whole records: with 100 bytes unread the block is 84 bytes, three records, and
  // the other 16 wait for the next refill.
  std::size_t whole = (filled_ - at_) / kMainRecordSize * kMainRecordSize;
  std::string_view block(buffer_.get() + at_, whole);
  at_ += whole;
  return block;
}

std::string_view MainIndexReader::read_records(uint32_t position, std::size_t count) {
  if (!file_.is_open()) return {};
  // The block buffer is about to be overwritten, so records that were buffered but not yet given
  // out are lost to next_raw and next_block.
  at_ = 0;
  filled_ = 0;
  // A block holds 131072 / 28 = 4681 whole records, the most that one call gives.
  std::size_t want = std::min(count, kMainReadBlock / kMainRecordSize) * kMainRecordSize;
  std::size_t got = 0;
  while (got < want) {
    long n = file_.read_at(int64_t{position} * int64_t{kMainRecordSize} + static_cast<int64_t>(got),
                           buffer_.get() + got, want - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Bytes of a last record that was not read whole are left out of the view.
  return std::string_view(buffer_.get(), got / kMainRecordSize * kMainRecordSize);
}

bool MainIndexReader::next(MainIndexRecord& record) {
  const char* bytes = next_raw();
  if (bytes == nullptr) return false;
  record = decode_main_record(bytes);
  return true;
}

std::string_view raw_main_name(const char* bytes) {
  return get_text(bytes + kMainNameAt, kMainNameField);
}

// The caller's record is assigned only after the read succeeded, so a failure leaves it as it was.
bool read_path_record(HostFile& file, int32_t number, PathIndexRecord& record) {
  char bytes[kPathRecordSize];
  if (!read_record(file, number, kPathRecordSize, bytes)) return false;
  record = decode_path_record(bytes);
  return true;
}

bool read_desc_record(HostFile& file, int32_t number, DescIndexRecord& record) {
  char bytes[kDescRecordSize];
  if (!read_record(file, number, kDescRecordSize, bytes)) return false;
  record = decode_desc_record(bytes);
  return true;
}
