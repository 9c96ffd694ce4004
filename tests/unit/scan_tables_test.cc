// Tests of the scan's tables: separator marks and pattern buckets.
#include "varnek/scan/scan_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/index_records.h"
#include "varnek/scan/name_forms.h"

namespace {

// Only a "\" or ":" inside a name, before its NUL, marks a record.
TEST(ScanTablesTest, SeparatorMarksOnlyNames) {
  // Records lie end to end without gaps, so record r starts at r * kMainRecordSize.
  std::string block;
  auto add = [&block](std::string field, std::string rest) {
    field.resize(kMainNameField, '\0');
    rest.resize(kMainRecordSize - kMainNameField, '\0');
    block += field + rest;
  };
  add("A\\B.ZIP", "");
  add("FOO.ZIP", "\\:\\:");
  // The explicit length 4 keeps the bytes after the NUL; they lie in the name field but behind the
  // name's end, so they must not mark.
  add(std::string("F\0\\:", 4), "");
  add("X:", "");
  add("ABCDEFGHIJKLMNO\\", "");
  // These fill records 5 to 74 with a ":" outside the name field, which puts the last marked
  // record at 75.
  for (int i = 0; i < 70; ++i) add("PLAIN", ":");
  add(":", "");
  SeparatorMarks marks;
  ASSERT_TRUE(marks.reset(block.size() / kMainRecordSize));
  marks.mark(block);
  std::vector<std::size_t> marked;
  for (std::size_t r = 0; r < block.size() / kMainRecordSize; ++r) {
    if (marks.marked(r)) marked.push_back(r);
  }
  EXPECT_EQ(marked, (std::vector<std::size_t>{0, 3, 4, 75}));
  // Record 10 is not marked itself; the answer is true because a marked one, such as 4, lies close
  // enough.
  EXPECT_TRUE(marks.any_near(10));
  EXPECT_TRUE(marks.any_near(75));
}

// Patterns by their first character, in request order; "?" ones apart.
TEST(ScanTablesTest, PatternBucketsKeepRequestOrder) {
  PatternBuckets buckets;
  ASSERT_TRUE(buckets.reset(5));
  const char* patterns[] = {"F*", "?.ZIP", "A*", "FOO?", "*"};
  for (uint32_t k = 0; k < 5; ++k) {
    Form83 form;
    ASSERT_TRUE(make_form_83(patterns[k], form));
    // The number k travels with the pattern, so a bucket entry still tells which request it came
    // from.
    buckets.add(form, k);
  }
  // Every add comes before finish, and the lists are read only after it.
  buckets.finish();
  auto requests = [](std::span<const PatternEntry> list) {
    std::vector<uint32_t> out;
    for (const PatternEntry& entry : list) out.push_back(entry.request);
    return out;
  };
  EXPECT_EQ(requests(buckets.all()), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(requests(buckets.bucket('F')), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(requests(buckets.bucket('A')), (std::vector<uint32_t>{2}));
  EXPECT_EQ(requests(buckets.bucket('B')), (std::vector<uint32_t>{}));
  // "*" stands with "?.ZIP" because neither fixes a first character.
  EXPECT_EQ(requests(buckets.open()), (std::vector<uint32_t>{1, 4}));
  // After clear and a new finish no entry of the earlier round may show up in any list.
  buckets.clear();
  buckets.finish();
  EXPECT_TRUE(buckets.empty());
  EXPECT_TRUE(buckets.bucket('F').empty());
}

}  // namespace
