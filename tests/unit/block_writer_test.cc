// Tests of the index file writer: every byte in order across blocks, and a failed write.
#include "tolvik/block_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/resource.h>

#include "scratch_dir.h"

namespace {

// Pieces of the given sizes, each of its own repeated byte, so that a piece
// lost, doubled, moved or overwritten shows in the file.
std::vector<std::string> pieces_of(const std::vector<std::size_t>& sizes) {
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    pieces.emplace_back(sizes[i], static_cast<char>('A' + i % 26));
  }
  return pieces;
}

struct Case {
  const char* what;
  std::vector<std::size_t> sizes;
};

}  // namespace

// Full blocks are written while the next one is collected; the file holds
// exactly the bytes given, in order, whatever the pieces' sizes.
TEST(BlockWriterTest, FileHoldsEveryByteInOrder) {
  for (std::size_t block : {kWriteBlock, kLargeWriteBlock}) {
    std::vector<std::size_t> records(12000, 270);  // over three blocks
    std::vector<Case> cases = {
        {"records over several blocks", records},
        {"a piece that fills a block exactly, then more", {block - 10, 10, 5, block, 3}},
        {"a piece larger than a block after collected bytes", {100, block + 7, 3}},
        {"block-sized pieces alone", {block, block, block}},
        {"empty pieces", {0, 5, 0, block - 5, 0, 1}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(block) + ": " + c.what);
      ScratchDir scratch;
      std::string expected;
      {
        BlockWriter writer(block);
        ASSERT_TRUE(writer.create(scratch.dos_text("out.idx")));
        for (const std::string& piece : pieces_of(c.sizes)) {
          writer.write(piece);
          expected += piece;
        }
        ASSERT_TRUE(writer.close());
        EXPECT_FALSE(writer.failed());
        ASSERT_TRUE(writer.put_in_place());
      }
      std::string got = scratch.read("OUT.IDX");
      ASSERT_EQ(got.size(), expected.size());
      EXPECT_TRUE(got == expected);
    }
  }
}

// A block write that fails while a later block is collected (here beyond a
// file size limit) is known by the next full block, and makes the close
// fail; the writer can be used again for a file that fits.
TEST(BlockWriterTest, AFailedBlockWriteFailsTheClose) {
  ScratchDir scratch;
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  limit.rlim_cur = kWriteBlock + kWriteBlock / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  BlockWriter writer;
  ASSERT_TRUE(writer.create(scratch.dos_text("big.idx")));
  std::string record(270, 'R');
  for (int i = 0; i < 20000; ++i) writer.write(record);  // over five blocks
  bool failed_before_close = writer.failed();
  bool closed = writer.close();
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_TRUE(failed_before_close);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(writer.failed());
  writer.discard();
  EXPECT_TRUE(names_in(scratch.dir()).empty());

  ASSERT_TRUE(writer.create(scratch.dos_text("small.idx")));
  writer.write(record);
  EXPECT_TRUE(writer.close());
  EXPECT_FALSE(writer.failed());
  ASSERT_TRUE(writer.put_in_place());
  EXPECT_EQ(scratch.read("SMALL.IDX"), record);
}
