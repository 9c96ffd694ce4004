// Tests of reading index records through a block of the records that follow.
#include "common/record_blocks.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

constexpr std::size_t kSize = 5;

// Seven records of five bytes, each of its own letter, and two bytes of an
// eighth that was never finished.
std::string seven_and_a_piece() {
  std::string bytes;
  for (char c = 'a'; c < 'a' + 7; ++c) bytes += std::string(kSize, c);
  return bytes + "hh";
}

}  // namespace

// Whatever the order of the numbers asked for, each read gives what one
// read of that record alone gives: the record's bytes when it lies wholly
// in the file, else false.
TEST(RecordBlocksTest, EveryReadGivesWhatASingleReadGives) {
  ScratchDir scratch;
  const std::string bytes = seven_and_a_piece();
  scratch.write("index", bytes);
  struct Case {
    const char* what;
    std::vector<int32_t> numbers;
  };
  const Case cases[] = {
      {"forward over the block's end", {1, 2, 3, 4, 5}},
      {"backward", {6, 5, 4, 1}},
      {"the same again", {2, 2, 2}},
      {"the last whole one and the piece", {7, 8, 6}},
      {"outside the file", {0, -1, 9, INT32_MAX, INT32_MIN, 3}},
      {"block starting near the end", {6, 7, 1, 7}},
  };
  // Blocks bounded by pages (8 bytes: records cross them; 10: they end on
  // them) read the same records as unbounded ones.
  for (std::size_t page : {std::size_t{0}, std::size_t{8}, std::size_t{10}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(page);
      HostFile file;
      ASSERT_TRUE(file.open_host(scratch.path("index"), OpenMode::kRead));
      RecordBlockReader reader(kSize, 3, page);
      for (int32_t number : c.numbers) {
        reader.will_need(file, number);
        SCOPED_TRACE(number);
        char got[kSize] = {};
        const bool inside = number >= 1 && number <= 7;
        ASSERT_EQ(reader.read(file, number, got), inside);
        if (inside) {
          EXPECT_EQ(std::string(got, kSize), bytes.substr((number - 1) * kSize, kSize));
        }
      }
    }
  }
}

// A block is no wider than the file was when it was opened: records
// written after the open are outside it, as they are for a single read.
TEST(RecordBlocksTest, FileGrownAfterItsOpenEndsWhereItWas) {
  ScratchDir scratch;
  scratch.write("index", std::string(kSize, 'a'));
  HostFile file;
  ASSERT_TRUE(file.open_host(scratch.path("index"), OpenMode::kRead));
  scratch.write("index", std::string(kSize, 'a') + std::string(kSize, 'b'));
  RecordBlockReader reader(kSize, 4);
  char got[kSize] = {};
  ASSERT_TRUE(reader.read(file, 1, got));
  EXPECT_EQ(std::string(got, kSize), std::string(kSize, 'a'));
  EXPECT_FALSE(reader.read(file, 2, got));
}

// Forgotten, the block is read again from the file now held.
TEST(RecordBlocksTest, ResetReadsTheFileHeldNow) {
  ScratchDir scratch;
  scratch.write("old", std::string(kSize, 'o') + std::string(kSize, 'p'));
  scratch.write("new", std::string(kSize, 'n') + std::string(kSize, 'm'));
  RecordBlockReader reader(kSize, 4);
  HostFile file;
  char got[kSize] = {};
  ASSERT_TRUE(file.open_host(scratch.path("old"), OpenMode::kRead));
  ASSERT_TRUE(reader.read(file, 1, got));
  ASSERT_TRUE(file.open_host(scratch.path("new"), OpenMode::kRead));
  reader.reset();
  ASSERT_TRUE(reader.read(file, 2, got));
  EXPECT_EQ(std::string(got, kSize), std::string(kSize, 'm'));
}
