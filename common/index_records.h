// The three record layouts of an index set, their codec, writer and reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/host/files.h"

inline constexpr std::size_t kMainRecordSize = 28;
inline constexpr std::size_t kPathRecordSize = 124;
inline constexpr std::size_t kDescRecordSize = 270;

// Field widths (bytes, terminator included).
inline constexpr std::size_t kMainNameField = 16;
inline constexpr std::size_t kPathField = 100;
inline constexpr std::size_t kPasswordField = 20;
inline constexpr std::size_t kDescField = 270;

// Field offsets inside each record.
inline constexpr std::size_t kMainNameAt = 0;
inline constexpr std::size_t kMainPathNoAt = 16;
inline constexpr std::size_t kMainDescNoAt = 20;
inline constexpr std::size_t kMainOnCdAt = 24;
inline constexpr std::size_t kMainPaddingAt = 26;
inline constexpr std::size_t kPathTextAt = 0;
inline constexpr std::size_t kPathPasswordAt = 100;
inline constexpr std::size_t kPathAccessAt = 120;
inline constexpr std::size_t kDescTextAt = 0;

// The main index is read in blocks of this many bytes (whole records), few
// enough that a block stays in the processor's cache while it is scanned.
inline constexpr std::size_t kMainReadBlock =
    (std::size_t{1} << 17) / kMainRecordSize * kMainRecordSize;

struct MainIndexRecord {
  std::string name;     // upper case, at most 13 characters in practice
  int32_t path_no = 0;  // 1-based record number in the path index
  int32_t desc_no = 0;  // 1-based record number in the description index
  uint16_t on_cd = 0;   // 1 in a CD set
};

struct PathIndexRecord {
  std::string path;          // ends in "\", at most 99 characters
  std::string password;      // at most 19 characters, empty for none
  int32_t access_level = 0;  // 1, 2 or 3
};

struct DescIndexRecord {
  std::string text;  // at most 269 characters
};

// Decodes one record from exactly its size in bytes (little-endian fields,
// texts up to their NUL inside the field).
MainIndexRecord decode_main_record(const char* bytes);
PathIndexRecord decode_path_record(const char* bytes);
DescIndexRecord decode_desc_record(const char* bytes);

// Writes one index set. Each file keeps one record buffer that is reused
// for every record: only the text up to its NUL is copied in, so the bytes
// after a terminator are what the same field held in the record before.
class IndexSetWriter {
 public:
  // Each append writes one record; false on a write error. Texts longer
  // than their field are cut to the field width less one.
  bool append_main(HostFile& file, const MainIndexRecord& record);
  bool append_path(HostFile& file, const PathIndexRecord& record);
  bool append_desc(HostFile& file, const DescIndexRecord& record);

  // Encodes one record into the kind's buffer and returns its bytes (valid
  // until the next encode of that kind); the appends write exactly these.
  std::string_view encode_main(const MainIndexRecord& record);
  std::string_view encode_path(const PathIndexRecord& record);
  std::string_view encode_desc(const DescIndexRecord& record);
  // The same for a description given as a view, without building a record.
  std::string_view encode_desc_text(std::string_view text);

 private:
  char main_buffer_[kMainRecordSize] = {};
  char path_buffer_[kPathRecordSize] = {};
  char desc_buffer_[kDescRecordSize] = {};
};

// Streams a main index from its start through a large buffer.
class MainIndexReader {
 public:
  bool open(std::string_view path_text);
  bool is_open() const { return file_.is_open(); }
  void close() { file_.close(); }
  // The raw bytes of the next whole record (valid until the next call), or
  // nullptr at the end. A partial last record is never returned.
  const char* next_raw();
  // The raw bytes of all whole records now buffered (a multiple of
  // kMainRecordSize, valid until the next call), reading more when none
  // are; empty at the end. It shares the position with next_raw and next.
  // A read made for it takes at most most bytes (a block at least).
  std::string_view next_block(std::size_t most = kMainReadBlock);
  // Decodes the next whole record; false at the end.
  bool next(MainIndexRecord& record);
  // Whether the end came with a partial record (bytes that are no whole
  // record); such bytes are never given as a record.
  bool partial_end() const { return partial_end_; }
  // The whole records the file held when it was opened.
  std::size_t records_at_open() const {
    int64_t size = file_.size();
    return size < 0 ? 0 : static_cast<std::size_t>(size) / kMainRecordSize;
  }
  // The identity of the open file as it stands now.
  bool identity(FileIdentity& out) const { return file_.identity(out); }
  // The whole records from a position (from 0) on, at most count and no
  // more than a block holds, read into the block buffer (a block given
  // before is gone then); fewer at the end of the file.
  std::string_view read_records(uint32_t position, std::size_t count);
  // Whether the record at position is in the page cache, and a request to
  // read count records there into it (before many scattered reads).
  bool record_cached(uint32_t position) {
    return file_.cached_at(int64_t{position} * int64_t{kMainRecordSize});
  }
  void will_need_records(uint32_t position, std::size_t count) {
    file_.will_need(int64_t{position} * int64_t{kMainRecordSize}, count * kMainRecordSize);
  }

 private:
  bool refill(std::size_t most = kMainReadBlock);

  HostFile file_;
  std::unique_ptr<char[]> buffer_;  // kMainReadBlock bytes once opened
  std::size_t at_ = 0;
  std::size_t filled_ = 0;
  bool partial_end_ = false;
};

// The name field of a raw main record, up to its NUL.
std::string_view raw_main_name(const char* bytes);

// Reads path or description records by number from an open index file.
// A number outside the file (below 1, or a record that does not lie wholly
// inside it) gives false, and nothing is read outside the file.
bool read_path_record(HostFile& file, int32_t number, PathIndexRecord& record);
bool read_desc_record(HostFile& file, int32_t number, DescIndexRecord& record);
