// Tests of the index record layouts, the reused record buffers and the readers.
#include "common/index_records.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Encodes main, path and description records, pins their bytes at fixed offsets and decodes them
// again, then reads whole index files back through MainIndexReader and the by-number readers. One
// IndexSetWriter reuses its buffers between records, so the layout tests copy each result into a
// std::string before checking it. The file tests write their indexes into a scratch directory
// first and then check order, counts and the behaviour at the end of the file.
std::string bytes_at(std::string_view record, std::size_t at, std::size_t n) {
  return std::string(record.substr(at, n));
}

// The 28 bytes are a 16-byte name, two 4-byte numbers with the low byte first, a 2-byte on_cd and
// two zero bytes. Index files hold these bytes as they are, so a changed offset would make
// existing files unreadable.
TEST(IndexRecordsTest, MainRecordLayout) {
  IndexSetWriter writer;
  MainIndexRecord record{"FOO.ZIP", 0x01020304, -2, 1};
  std::string bytes(writer.encode_main(record));
  ASSERT_EQ(bytes.size(), 28u);
  // The length is passed because the literal contains a NUL; without it std::string would stop
  // after "FOO.ZIP" and the terminator would go unchecked.
  EXPECT_EQ(bytes_at(bytes, 0, 8), std::string("FOO.ZIP\0", 8));
  EXPECT_EQ(bytes_at(bytes, 8, 8), std::string(8, '\0'));
  EXPECT_EQ(bytes_at(bytes, 16, 4), "\x04\x03\x02\x01");
  // -2 is stored in two's complement, 0xFFFFFFFE, so its low byte FE comes first.
  EXPECT_EQ(bytes_at(bytes, 20, 4), "\xFE\xFF\xFF\xFF");
  EXPECT_EQ(bytes_at(bytes, 24, 2), std::string("\x01\0", 2));
  EXPECT_EQ(bytes_at(bytes, 26, 2), std::string(2, '\0'));

  MainIndexRecord back = decode_main_record(bytes.data());
  EXPECT_EQ(back.name, "FOO.ZIP");
  EXPECT_EQ(back.path_no, 0x01020304);
  EXPECT_EQ(back.desc_no, -2);
  EXPECT_EQ(back.on_cd, 1);
  EXPECT_EQ(raw_main_name(bytes.data()), "FOO.ZIP");
}

// The path takes bytes 0 to 99, the password 100 to 119 and the access level the last four, which
// makes 124.
TEST(IndexRecordsTest, PathRecordLayout) {
  IndexSetWriter writer;
  PathIndexRecord record{"C:\\FILES\\", "PW", 2};
  std::string bytes(writer.encode_path(record));
  ASSERT_EQ(bytes.size(), 124u);
  EXPECT_EQ(bytes_at(bytes, 0, 10), std::string("C:\\FILES\\\0", 10));
  EXPECT_EQ(bytes_at(bytes, 100, 3), std::string("PW\0", 3));
  EXPECT_EQ(bytes_at(bytes, 120, 4), std::string("\x02\0\0\0", 4));

  PathIndexRecord back = decode_path_record(bytes.data());
  EXPECT_EQ(back.path, "C:\\FILES\\");
  EXPECT_EQ(back.password, "PW");
  EXPECT_EQ(back.access_level, 2);
}

// The record is one 270-byte text field with no number: 13 characters and a NUL fill 14 bytes, and
// the other 256 are still zero in a new writer. The leading blank must survive both directions.
TEST(IndexRecordsTest, DescRecordLayout) {
  IndexSetWriter writer;
  std::string bytes(writer.encode_desc(DescIndexRecord{" Ein Werkzeug"}));
  ASSERT_EQ(bytes.size(), 270u);
  EXPECT_EQ(bytes_at(bytes, 0, 14), std::string(" Ein Werkzeug\0", 14));
  EXPECT_EQ(bytes_at(bytes, 14, 256), std::string(256, '\0'));
  EXPECT_EQ(decode_desc_record(bytes.data()).text, " Ein Werkzeug");
}

// Only the text up to its NUL is copied into the reused buffer, so the bytes
// after a terminator keep what the record before held there.
TEST(IndexRecordsTest, BuffersKeepLeftoversAfterTerminators) {
  IndexSetWriter writer;
  // This first record only fills the buffer; its result is dropped, and the next call writes over
  // it.
  writer.encode_main({"VERYLONGNAME.Z", 1, 1, 0});
  std::string main(writer.encode_main({"A.B", 2, 2, 0}));
  // "A.B" and its NUL replace the four bytes "VERY", so "LONGNAME.Z" stays behind the terminator.
  // Decoding must therefore stop at the first NUL.
  EXPECT_EQ(bytes_at(main, 0, 16), std::string("A.B\0LONGNAME.Z\0\0", 16));
  EXPECT_EQ(decode_main_record(main.data()).name, "A.B");

  writer.encode_path({"C:\\LONGER\\PATH\\", "SECRET", 1});
  std::string path(writer.encode_path({"D:\\X\\", "", 3}));
  EXPECT_EQ(bytes_at(path, 0, 16), std::string("D:\\X\\\0GER\\PATH\\\0", 16));
  // An empty password still writes its NUL over the "S" of "SECRET"; that one byte is what makes
  // it read back as empty.
  EXPECT_EQ(bytes_at(path, 100, 7), std::string("\0ECRET\0", 7));
  EXPECT_EQ(decode_path_record(path.data()).password, "");

  writer.encode_desc_text("Erste Beschreibung");
  std::string desc(writer.encode_desc_text("Zweite"));
  EXPECT_EQ(bytes_at(desc, 0, 19), std::string("Zweite\0eschreibung\0", 19));
}

// The last byte of a field is kept for the NUL, so a 16-byte name keeps 15 characters of an
// overlong text.
TEST(IndexRecordsTest, OverlongTextsAreCutInsideTheirFields) {
  struct Case {
    const char* what;
    std::size_t field;
    std::string stored;  // the field's bytes after encoding a text of 400
  };
  IndexSetWriter writer;
  // 400 characters exceed even the longest field, the description with 270.
  std::string longest(400, 'X');
  std::string main(writer.encode_main({longest, 1, 1, 0}));
  std::string path(writer.encode_path({longest, longest, 1}));
  std::string desc(writer.encode_desc_text(longest));
  const Case cases[] = {
      {"name", kMainNameField, bytes_at(main, 0, kMainNameField)},
      {"path", kPathField, bytes_at(path, 0, kPathField)},
      {"password", kPasswordField, bytes_at(path, 100, kPasswordField)},
      {"description", kDescField, bytes_at(desc, 0, kDescField)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.stored, std::string(c.field - 1, 'X') + '\0');
  }
  // The numbers right behind the cut texts must be intact, which shows that no text ran over the
  // end of its field.
  EXPECT_EQ(bytes_at(main, 16, 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(bytes_at(path, 120, 4), std::string("\x01\0\0\0", 4));
}

// A text without a NUL inside its field (a damaged file) is read to the
// field's end and no further.
TEST(IndexRecordsTest, DecodeStopsAtFieldEnd) {
  // The bytes behind the name are "N" too, so a reader that ran past the field would return more
  // than 16 characters.
  std::string bytes(kMainRecordSize, 'N');
  EXPECT_EQ(raw_main_name(bytes.data()), std::string(16, 'N'));
  EXPECT_EQ(decode_main_record(bytes.data()).name, std::string(16, 'N'));
}

// Gives each test its own scratch directory, where put writes a file and at gives its path as
// text.
class IndexFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random suffix keeps runs at the same time, or leftovers of an aborted run, from sharing
    // files.
    root_ = fs::temp_directory_path() /
            ("index_records_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string at(const std::string& name) const {
    return (root_ / name).string();
  }
  void put(const std::string& name, const std::string& bytes) const {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a reader opens it.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }

  fs::path root_;
};

// The main index is read in blocks; records that straddle a block, and a
// partial record at the end, are handled.
TEST_F(IndexFileTest, MainReaderStreamsAllWholeRecords) {
  // Five records more than fit into one block force the reader to fetch a second one.
  const int32_t count =
      static_cast<int32_t>(kMainReadBlock / kMainRecordSize) + 5;
  IndexSetWriter writer;
  std::string bytes;
  for (int32_t n = 1; n <= count; ++n) {
    bytes += writer.encode_main({"F" + std::to_string(n), n, n, 0});
  }
  struct Case {
    const char* what;
    std::string tail;
    bool partial;
  } cases[] = {{"whole records", "", false}, {"partial last", "PART", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("main.idx", bytes + c.tail);
    MainIndexReader reader;
    ASSERT_TRUE(reader.open(at("main.idx")));
    int32_t seen = 0;
    bool in_order = true;
    while (const char* raw = reader.next_raw()) {
      ++seen;
      // Counting starts at 1, as the names and desc_no do. The result is gathered in one flag, so
      // a single slip does not print a failure for every later record.
      in_order = in_order && raw_main_name(raw) == "F" + std::to_string(seen) &&
                 decode_main_record(raw).desc_no == seen;
    }
    EXPECT_EQ(seen, count);
    EXPECT_TRUE(in_order);
    // next_raw gives nullptr at the end in both cases; only partial_end tells a clean end from
    // cut-off bytes.
    EXPECT_EQ(reader.partial_end(), c.partial);
    EXPECT_EQ(reader.next_raw(), nullptr);
  }
}

// Blocks hold whole records only, follow on from next_raw, and together
// give every record once.
TEST_F(IndexFileTest, MainReaderGivesWholeBlocks) {
  const int32_t count =
      static_cast<int32_t>(2 * (kMainReadBlock / kMainRecordSize)) + 7;
  IndexSetWriter writer;
  std::string bytes;
  for (int32_t n = 1; n <= count; ++n) {
    bytes += writer.encode_main({"F" + std::to_string(n), n, n, 0});
  }
  put("main.idx", bytes + "PART");
  MainIndexReader reader;
  ASSERT_TRUE(reader.open(at("main.idx")));
  const char* first = reader.next_raw();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(decode_main_record(first).desc_no, 1);
  // Record 1 was already taken by next_raw, so the blocks must begin with record 2.
  int32_t seen = 1;
  bool in_order = true;
  int blocks = 0;
  for (std::string_view block = reader.next_block(); !block.empty();
       block = reader.next_block()) {
    ++blocks;
    EXPECT_EQ(block.size() % kMainRecordSize, 0u);
    EXPECT_LE(block.size(), kMainReadBlock);
    for (std::size_t at = 0; at < block.size(); at += kMainRecordSize) {
      ++seen;
      in_order = in_order && decode_main_record(block.data() + at).desc_no == seen;
    }
  }
  EXPECT_EQ(seen, count);
  EXPECT_TRUE(in_order);
  // After the first record, two full blocks' worth and six more remain, and no block may exceed
  // kMainReadBlock, so at least three are needed.
  EXPECT_GE(blocks, 3);
  EXPECT_TRUE(reader.partial_end());
  EXPECT_TRUE(reader.next_block().empty());
  EXPECT_EQ(reader.next_raw(), nullptr);
  reader.close();
  EXPECT_TRUE(reader.next_block().empty());
}

// Records read by position: whole records only, at most a block, fewer at
// the end of the file and none past it.
TEST_F(IndexFileTest, MainReaderReadsRecordsByPosition) {
  const uint32_t count = static_cast<uint32_t>(kMainReadBlock / kMainRecordSize) + 10;
  IndexSetWriter writer;
  std::string bytes;
  for (uint32_t n = 1; n <= count; ++n) {
    bytes += writer.encode_main({"F" + std::to_string(n), 1, static_cast<int32_t>(n), 0});
  }
  put("main.idx", bytes + "PART");
  MainIndexReader reader;
  ASSERT_TRUE(reader.open(at("main.idx")));
  // Positions count from 0. At count - 2 only two of five records are left, at count only the
  // partial "PART" begins, and a request for all records is cut to what one block holds.
  struct Case {
    uint32_t position;
    std::size_t count;
    std::size_t records;  // given back
  } cases[] = {{0, 1, 1},         {5, 3, 3},         {count - 2, 5, 2}, {count, 1, 0},
               {count + 9, 1, 0}, {0, count, kMainReadBlock / kMainRecordSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + "+" + std::to_string(c.count));
    std::string_view span = reader.read_records(c.position, c.count);
    ASSERT_EQ(span.size(), c.records * kMainRecordSize);
    for (std::size_t i = 0; i < c.records; ++i) {
      // desc_no counts from 1, so position 5 must give the record with desc_no 6.
      EXPECT_EQ(decode_main_record(span.data() + i * kMainRecordSize).desc_no,
                static_cast<int32_t>(c.position + i + 1));
    }
  }
  EXPECT_EQ(reader.records_at_open(), count);
}

TEST_F(IndexFileTest, MainReaderGivesNothingForEmptyOrMissingFiles) {
  put("empty.idx", "");
  // 27 bytes are one short of a record: nothing is returned, but the end counts as partial, unlike
  // that of the empty file.
  put("short.idx", std::string(27, 'A'));
  MainIndexReader reader;
  MainIndexRecord record;
  ASSERT_TRUE(reader.open(at("empty.idx")));
  EXPECT_FALSE(reader.next(record));
  EXPECT_FALSE(reader.partial_end());
  ASSERT_TRUE(reader.open(at("short.idx")));
  EXPECT_FALSE(reader.next(record));
  EXPECT_TRUE(reader.partial_end());
  // The same reader had a file open before; after a failed open it must not go on giving records
  // from that one.
  EXPECT_FALSE(reader.open(at("missing.idx")));
  EXPECT_EQ(reader.next_raw(), nullptr);
}

// Records read by number: only records that lie wholly inside the file.
TEST_F(IndexFileTest, RecordsByNumberStayInsideTheFile) {
  IndexSetWriter writer;
  {
    HostFile path_file;
    HostFile desc_file;
    ASSERT_TRUE(path_file.open(at("path.idx"), OpenMode::kCreate));
    ASSERT_TRUE(desc_file.open(at("desc.idx"), OpenMode::kCreate));
    for (int32_t n = 1; n <= 3; ++n) {
      ASSERT_TRUE(writer.append_path(path_file,
                                     {"P" + std::to_string(n) + "\\", "", n}));
      ASSERT_TRUE(writer.append_desc(desc_file, {"D" + std::to_string(n)}));
    }
    // A partial fourth record at the end of each file.
    ASSERT_TRUE(path_file.write("P4"));
    ASSERT_TRUE(desc_file.write("D4"));
  }
  HostFile path_file;
  HostFile desc_file;
  ASSERT_TRUE(path_file.open(at("path.idx"), OpenMode::kRead));
  ASSERT_TRUE(desc_file.open(at("desc.idx"), OpenMode::kRead));
  ASSERT_EQ(path_file.size(), int64_t{3 * 124 + 2});

  // Numbers count from 1, so 0 and negative ones name no record. For INT32_MAX the byte offset,
  // about 266 thousand million in the path file, does not fit into 32 bits.
  struct Case {
    int32_t number;
    bool found;
  } cases[] = {{1, true},   {3, true},          {4, false},        {0, false},
               {-1, false}, {INT32_MAX, false}, {INT32_MIN, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The preset text shows that a failed read leaves the caller's record as it was.
    PathIndexRecord path{"untouched", "", 0};
    DescIndexRecord desc{"untouched"};
    EXPECT_EQ(read_path_record(path_file, c.number, path), c.found);
    EXPECT_EQ(read_desc_record(desc_file, c.number, desc), c.found);
    if (c.found) {
      EXPECT_EQ(path.path, "P" + std::to_string(c.number) + "\\");
      EXPECT_EQ(path.access_level, c.number);
      EXPECT_EQ(desc.text, "D" + std::to_string(c.number));
    } else {
      EXPECT_EQ(path.path, "untouched");
      EXPECT_EQ(desc.text, "untouched");
    }
  }
}

}  // namespace
