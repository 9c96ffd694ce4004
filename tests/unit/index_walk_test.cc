// Tests of the walk over a main index: every record once, in file order, those with a long name apart.
#include "varnek/scan/index_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/host/files.h"
#include "common/index_records.h"
#include "scratch_dir.h"

namespace {

constexpr std::size_t kPerBlock = kMainReadBlock / kMainRecordSize;
constexpr std::size_t kRecords = 2 * kPerBlock + 10;  // two whole blocks and a piece

std::string record_name(std::size_t number) { return "R" + std::to_string(number); }

// A main index of kRecords records named by their numbers.
bool write_main_index(const std::string& path) {
  HostFile main;
  if (!main.open(path, OpenMode::kCreate)) return false;
  IndexSetWriter writer;
  for (std::size_t number = 1; number <= kRecords; ++number) {
    if (!writer.append_main(main, MainIndexRecord{record_name(number), 1, 1, 0})) return false;
  }
  return true;
}

// The name of a raw main record.
std::string name_of(const char* bytes) {
  return std::string(bytes + kMainNameAt, strnlen(bytes + kMainNameAt, kMainNameField));
}

// What the walk gave, in its order: "Rn" for the visitor, "Ln:Rn" for a
// record with a long name (its number and the record's own name).
class Trace : public RecordVisitor, public LongNameRecords {
 public:
  explicit Trace(std::vector<std::size_t> long_numbers) : long_(std::move(long_numbers)) {}

  bool visit(ScanRecord& record) override {
    seen.push_back(name_of(record.bytes));
    return true;
  }
  bool done() const override { return long_.empty() || asked_ > long_.back(); }
  std::size_t next_from(std::size_t first) override {
    EXPECT_GE(first, asked_) << "the numbers asked for never go down";
    asked_ = first;
    auto at = std::lower_bound(long_.begin(), long_.end(), first);
    return at == long_.end() ? 0 : *at;
  }
  bool needed(std::size_t first) override { return !long_.empty() && long_.back() >= first; }
  void visit_long(const char* bytes, std::size_t number) override {
    seen.push_back("L" + std::to_string(number) + ":" + name_of(bytes));
  }

  std::vector<std::string> seen;

 private:
  std::vector<std::size_t> long_;  // ascending
  std::size_t asked_ = 0;
};

TEST(IndexWalkTest, EveryRecordOnceInOrderAndLongNamedOnesApart) {
  ScratchDir scratch;
  const std::string main_path = scratch.path("MAIN.IDX");
  ASSERT_TRUE(write_main_index(main_path));
  struct Case {
    const char* what;
    std::vector<std::size_t> long_numbers;
  } cases[] = {
      {"no long name", {}},
      {"the first and the last record", {1, kRecords}},
      {"both sides of a block's end", {kPerBlock, kPerBlock + 1}},
      {"a run in the first block", {2, 3, 4}},
      {"one past the file only", {kRecords + 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> want;
    for (std::size_t number = 1; number <= kRecords; ++number) {
      bool long_named = std::find(c.long_numbers.begin(), c.long_numbers.end(), number) !=
                        c.long_numbers.end();
      want.push_back(long_named ? "L" + std::to_string(number) + ":" + record_name(number)
                                : record_name(number));
    }
    RecordScan scan;
    ASSERT_TRUE(scan.reset(1));  // one request, tried on every record
    MainIndexReader reader;
    ASSERT_TRUE(reader.open(main_path));
    Trace trace(c.long_numbers);
    walk_main_index(reader, scan, trace, trace, "");
    EXPECT_EQ(trace.seen, want);
  }
}

// Once no request can meet a record and no long name is needed, the rest
// of the file is not read.
TEST(IndexWalkTest, StopsWhenNothingCanMeetARecord) {
  ScratchDir scratch;
  const std::string main_path = scratch.path("MAIN.IDX");
  ASSERT_TRUE(write_main_index(main_path));
  RecordScan scan;
  ASSERT_TRUE(scan.reset(1));
  scan.set_role(0, ScanRole::kNoRecord);
  MainIndexReader reader;
  ASSERT_TRUE(reader.open(main_path));
  Trace trace({});
  walk_main_index(reader, scan, trace, trace, "");
  EXPECT_TRUE(trace.seen.empty());
  // Nothing was read: the first block is still to come.
  EXPECT_EQ(reader.next_block().size(), kMainReadBlock);
}

}  // namespace
