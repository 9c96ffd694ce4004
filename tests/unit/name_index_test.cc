// Tests of the name index: its keys, the writer's sort in bounded memory and the reader's lookups and checks.
#include "common/name_index.h"
#include "common/name_index_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/index_records.h"
#include "scratch_dir.h"
#include "tolvik/block_writer.h"
#include "tolvik/name_index_writer.h"

namespace {

// A raw main record whose name field holds the bytes (cut to the field).
std::string main_record(const std::string& name_field) {
  // The record starts as zero bytes, so a name shorter than the field ends at a NUL. The copy
  // takes the string's full size, which lets bytes behind an embedded NUL reach the field as well.
  std::string record(kMainRecordSize, '\0');
  std::memcpy(record.data(), name_field.data(), std::min(name_field.size(), kMainNameField));
  return record;
}

// An encoded entry has the key first and the record number behind it, so the first kNameKeySize
// bytes compare entries by name alone.
std::string key_bytes(const NameEntry& entry) {
  char bytes[kNameEntrySize];
  encode_name_entry(entry, bytes);
  return std::string(bytes, kNameKeySize);
}

// The key must not be longer than kNameKeySize: the subtraction is unsigned and would wrap to a
// huge count.
std::string padded(const std::string& key) { return key + std::string(kNameKeySize - key.size(), '\0'); }

TEST(NameIndexTest, KeysUpperCaseAToZAndEndAtTheNul) {
  struct Case {
    std::string field;
    std::string key;
    bool separated;
  } cases[] = {
      {"foo.zip", "FOO.ZIP", false},
      {"Mixed-Case_1.Tar", "MIXED-CASE_1.TAR", false},  // 16 bytes, no NUL
      {std::string("AB\0zz:\\q", 8), "AB", false},       // stale bytes after the NUL
      {"`az{@AZ[", "`AZ{@AZ[", false},                   // the neighbours of a to z stay
      {"\x84\x94\xE1x.zip", "\x84\x94\xE1X.ZIP", false},  // bytes from 0x80 stay
      {"sub\\foo.zip", "SUB\\FOO.ZIP", true},
      {"c:x", "C:X", true},
      {"abcdefghijklmno:", "ABCDEFGHIJKLMNO:", true},     // the last byte of the field
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    std::string record = main_record(c.field);
    NameEntry entry = make_name_entry(record.data(), 7);
    EXPECT_EQ(key_bytes(entry), padded(c.key));
    EXPECT_EQ(entry.record, 7u);
    EXPECT_EQ(is_separated_name(record.data()), c.separated);
    char bytes[kNameEntrySize];
    encode_name_entry(entry, bytes);
    NameEntry decoded = decode_name_entry(bytes);
    EXPECT_TRUE(decoded.same_key(entry));
    EXPECT_EQ(decoded.record, 7u);
  }
  NameEntry text;
  EXPECT_TRUE(text_name_entry("readme.txt", text));
  EXPECT_EQ(key_bytes(text), padded("README.TXT"));
  // Text one character longer than the 16-byte field is refused, not cut to a key that could match
  // a real name.
  EXPECT_FALSE(text_name_entry(std::string(17, 'A'), text));
}

// Names with repeats, mixed case and separators, in a fixed pseudo-random order.
std::vector<std::string> sample_names(std::size_t count) {
  std::vector<std::string> names;
  uint32_t state = 12345;
  auto next = [&] {
    // Unsigned arithmetic wraps modulo 2^32 by definition, so the sequence is the same everywhere;
    // bits 16 to 30 give draws from 0 to 32767.
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
  };
  // "AB" and "ab" fold to one key, so the stems with 40 numbers and 2 endings give at most 640
  // different keys. A set of 3000 names therefore has to repeat some.
  const char* stems[] = {"AB", "ab", "ABC", "B", "QWERT", "Z", "A", "SUB\\AB", "X:QW"};
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = stems[next() % 9];
    name += std::to_string(next() % 40);
    name += next() % 2 ? ".ZIP" : ".txt";
    names.push_back(name);
  }
  names.push_back("ABCDEFGHIJKLMNOP");  // a whole field
  return names;
}

class NameIndexFiles : public ::testing::Test {
 protected:
  // Writes the name index of the names with runs of that many entries;
  // returns its bytes.
  std::string write_index(const std::vector<std::string>& names, std::size_t run_entries,
                          const std::string& file, std::size_t key_bytes = kNameKeyBytes,
                          std::size_t group_runs = kNameGroupRuns) {
    NameIndexWriter writer(run_entries, key_bytes, group_runs);
    writer.set_scratch_directory(s_.dir().string());
    for (const std::string& name : names) writer.add(main_record(name).data());
    BlockWriter out;
    EXPECT_TRUE(out.create(s_.path(file)));
    EXPECT_TRUE(writer.finish(out, main_for(names)));
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(out.put_in_place());
    return s_.read(file);
  }
  static FileIdentity main_for(const std::vector<std::string>& names) {
    FileIdentity main;
    main.device = 3;
    main.inode = 4711;
    main.size = static_cast<int64_t>(names.size() * kMainRecordSize);
    main.modified_seconds = 1700000000;
    main.modified_nanoseconds = 123456789;
    return main;
  }
  // The records a search of every name finds, in record order.
  static std::vector<uint32_t> plain_search(const std::vector<std::string>& names,
                                            const std::string& text, bool prefix) {
    NameEntry wanted;
    std::vector<uint32_t> found;
    if (!text_name_entry(text, wanted)) return found;
    std::string key = key_bytes(wanted).substr(0, prefix ? text.size() : kNameKeySize);
    for (uint32_t r = 0; r < names.size(); ++r) {
      std::string own = key_bytes(make_name_entry(main_record(names[r]).data(), r));
      if (own.compare(0, key.size(), key) == 0) found.push_back(r);
    }
    return found;
  }

  ScratchDir s_;
};

TEST_F(NameIndexFiles, MergedRunsGiveTheSameFileAndFindWhatASearchFinds) {
  const std::vector<std::string> names = sample_names(3000);
  // Runs of 256 entries go through the scratch file; one run of all stays
  // in memory. Both give the same bytes, and the scratch file leaves no name.
  std::string merged = write_index(names, 256, "MERGED.IDX");
  std::string whole = write_index(names, 1 << 20, "WHOLE.IDX");
  EXPECT_EQ(merged, whole);
  // The block keys of merged runs wait in the scratch file, a few at a time.
  EXPECT_EQ(write_index(names, 256, "KEYS.IDX", 3 * kNameKeySize), whole);
  // Runs merged in groups while the entries come, with the runs left over
  // beside them at the end: whole groups and none, a last run of one
  // entry (3001 names), a run that is the whole set.
  struct Grouping {
    std::size_t run_entries;
    std::size_t group_runs;
  } groupings[] = {{256, 3}, {256, 2}, {2, 2}, {1000, 3}, {1000, 2}, {3001, 2}, {7, 16}};
  for (const Grouping& g : groupings) {
    SCOPED_TRACE(std::to_string(g.run_entries) + " a run, groups of " +
                 std::to_string(g.group_runs));
    EXPECT_EQ(write_index(names, g.run_entries, "GROUPED.IDX", 5 * kNameKeySize, g.group_runs),
              whole);
  }
  EXPECT_EQ(names_in(s_.dir()), (std::vector<std::string>{"GROUPED.IDX", "KEYS.IDX",
                                                          "MERGED.IDX", "WHOLE.IDX"}));
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(merged, header));
  EXPECT_EQ(header.entries, names.size());
  EXPECT_EQ(name_index_file_size(header), static_cast<int64_t>(merged.size()));
  EXPECT_EQ(merged.substr(0, 8), std::string("VKNI\x03\x00\x80\x00", 8));

  NameIndexReader reader;
  ASSERT_TRUE(reader.open(s_.path("MERGED.IDX"), main_for(names)));
  struct Query {
    std::string text;
    bool prefix;
  } queries[] = {{"AB7.ZIP", false}, {"ab7.txt", false},  {"AB", true},
                 {"A", true},        {"QWERT1", true},    {"ABCDEFGHIJKLMNOP", false},
                 {"NOWHERE", false}, {"SUB\\AB1", true},  {"", true},
                 {"ZZZZ", true},     {"0", true}};
  for (const Query& q : queries) {
    SCOPED_TRACE(q.text);
    std::vector<uint32_t> found;
    ASSERT_TRUE(reader.find(q.text, q.prefix, found));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, plain_search(names, q.text, q.prefix));
  }
  // Every name and every beginning of one: runs that end at a block's end,
  // cross into the next block or begin at its first entry are found whole.
  std::set<std::string> texts;
  for (const std::string& name : names) {
    for (std::size_t n = 1; n <= name.size(); ++n) texts.insert(name.substr(0, n));
  }
  for (const std::string& text : texts) {
    for (bool prefix : {false, true}) {
      SCOPED_TRACE(text + (prefix ? "*" : ""));
      std::vector<uint32_t> found;
      ASSERT_TRUE(reader.find(text, prefix, found));
      std::sort(found.begin(), found.end());
      ASSERT_EQ(found, plain_search(names, text, prefix));
    }
  }
  std::vector<uint32_t> separated;
  for (uint32_t r = 0; r < names.size(); ++r) {
    if (names[r].find_first_of("\\:") != std::string::npos) separated.push_back(r);
  }
  EXPECT_FALSE(separated.empty());
  EXPECT_EQ(reader.separated(), separated);
}

TEST_F(NameIndexFiles, LookupsKeepRecordsFromAPositionAndStopPastABound) {
  const std::vector<std::string> names = sample_names(3000);
  write_index(names, 1 << 20, "NAMES.IDX");
  NameIndexReader reader;
  ASSERT_TRUE(reader.open(s_.path("NAMES.IDX"), main_for(names)));
  struct Query {
    std::string text;
    bool prefix;
    uint32_t lowest;
    std::size_t most;
  } queries[] = {
      {"A", true, 0, SIZE_MAX}, {"A", true, 2000, SIZE_MAX}, {"A", true, 0, 10},
      {"A", true, 2990, 10},    {"AB7.ZIP", false, 0, 0},    {"AB7.ZIP", false, 1500, 1000},
      {"", true, 0, 100},       {"ZZZZ", true, 0, 0},        {"QWERT", true, 3001, 0},
  };
  for (const Query& q : queries) {
    SCOPED_TRACE(q.text + " from " + std::to_string(q.lowest) + " most " +
                 std::to_string(q.most));
    std::vector<uint32_t> all;
    for (uint32_t r : plain_search(names, q.text, q.prefix)) {
      if (r >= q.lowest) all.push_back(r);
    }
    std::vector<uint32_t> found;
    NameIndexReader::Found result = reader.find(q.text, q.prefix, q.lowest, q.most, found);
    if (all.size() > q.most) {
      // One past the bound is kept, and no more is read.
      EXPECT_EQ(result, NameIndexReader::Found::kTooMany);
      ASSERT_EQ(found.size(), q.most + 1);
      for (uint32_t r : found) EXPECT_TRUE(std::binary_search(all.begin(), all.end(), r)) << r;
    } else {
      EXPECT_EQ(result, NameIndexReader::Found::kAll);
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, all);
    }
  }
  // Records kept before the lookup count towards its bound.
  std::vector<uint32_t> found(5, 0);
  EXPECT_EQ(reader.find("A", true, 0, 4, found), NameIndexReader::Found::kTooMany);
  EXPECT_EQ(found.size(), 5u);
}

TEST_F(NameIndexFiles, ReaderTakesNoFileItCannotTrust) {
  const std::vector<std::string> names = sample_names(600);
  const std::string good = write_index(names, 1 << 20, "GOOD.IDX");
  const FileIdentity main = main_for(names);
  auto with = [&](auto change) {
    FileIdentity other = main;
    change(other);
    return other;
  };
  std::string bad_magic = good;
  bad_magic[3] = 'X';
  std::string bad_version = good;
  bad_version[4] = static_cast<char>(kNameIndexVersion + 1);
  struct Case {
    const char* what;
    std::string bytes;
    FileIdentity main;
  } cases[] = {
      {"another inode", good, with([](FileIdentity& m) { m.inode += 1; })},
      {"another device", good, with([](FileIdentity& m) { m.device += 1; })},
      {"written since", good, with([](FileIdentity& m) { m.modified_nanoseconds += 1; })},
      {"another size", good, with([](FileIdentity& m) { m.size += kMainRecordSize; })},
      {"cut short", good.substr(0, good.size() - 1), main},
      {"longer", good + "x", main},
      {"wrong magic", bad_magic, main},
      {"another version", bad_version, main},
      {"header only", good.substr(0, kNameHeaderSize), main},
      {"empty", "", main},
  };
  NameIndexReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.write("CASE.IDX", c.bytes);
    EXPECT_FALSE(reader.open(s_.path("CASE.IDX"), c.main));
    EXPECT_FALSE(reader.is_open());
  }
  EXPECT_FALSE(reader.open(s_.path("MISSING.IDX"), main));
  EXPECT_TRUE(reader.open(s_.path("GOOD.IDX"), main));
}

TEST_F(NameIndexFiles, EntriesOutOfOrderOrOutsideTheMainIndexAreDamage) {
  const std::vector<std::string> names = sample_names(600);
  const std::string good = write_index(names, 1 << 20, "GOOD.IDX");
  const std::size_t second = kNameHeaderSize + kNameEntrySize;
  std::string swapped = good;  // the first two entries of the first block
  std::swap_ranges(swapped.begin() + kNameHeaderSize, swapped.begin() + second,
                   swapped.begin() + second);
  std::string far_record = good;
  far_record[second + kNameKeySize + 3] = '\x7F';
  std::string block_key = good;
  block_key[kNameHeaderSize + names.size() * kNameEntrySize] ^= 1;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {{"unsorted", swapped}, {"record beyond the main index", far_record}};
  NameIndexReader reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s_.write("CASE.IDX", c.bytes);
    ASSERT_TRUE(reader.open(s_.path("CASE.IDX"), main_for(names)));
    std::vector<uint32_t> found;
    EXPECT_FALSE(reader.find("", true, found));
    found.clear();
    EXPECT_EQ(reader.find("", true, 0, SIZE_MAX, found), NameIndexReader::Found::kDamaged);
  }
  // A block key that is not its block's first key, and a top key that is
  // not its group's first block key (the last bytes of the file).
  std::string top_key = good;
  top_key[good.size() - kNameKeySize] ^= 1;
  for (const std::string& bytes : {block_key, top_key}) {
    s_.write("CASE.IDX", bytes);
    ASSERT_TRUE(reader.open(s_.path("CASE.IDX"), main_for(names)));
    std::vector<uint32_t> found;
    EXPECT_FALSE(reader.find("", true, found));
    EXPECT_EQ(check_name_index_file(s_.path("CASE.IDX"), main_for(names)),
              NameIndexFit::kDamaged);
  }
}

// A file of the first version has no top keys: it is read, its block keys
// whole, and finds what the current one finds.
TEST_F(NameIndexFiles, AFileWithoutTopKeysIsReadAsBefore) {
  // Over 128 blocks, so that the current file has two top keys.
  const std::vector<std::string> names = sample_names(20000);
  const std::string current = write_index(names, 1 << 20, "CURRENT.IDX");
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(current, header));
  ASSERT_EQ(name_top_keys(header.entries), 2u);
  std::string first = current.substr(0, current.size() - 2 * kNameKeySize);
  first[4] = static_cast<char>(kNameIndexFirstVersion);
  s_.write("FIRST.IDX", first);
  const FileIdentity main = main_for(names);
  EXPECT_EQ(check_name_index_file(s_.path("FIRST.IDX"), main), NameIndexFit::kFits);
  EXPECT_EQ(check_name_index_file(s_.path("CURRENT.IDX"), main), NameIndexFit::kFits);
  NameIndexReader old_reader;
  NameIndexReader new_reader;
  ASSERT_TRUE(old_reader.open(s_.path("FIRST.IDX"), main));
  ASSERT_TRUE(new_reader.open(s_.path("CURRENT.IDX"), main));
  for (const char* text : {"", "A", "AB7.ZIP", "QWERT1", "Z", "ZZZZ", names.back().c_str(),
                           names.front().c_str()}) {
    for (bool prefix : {false, true}) {
      SCOPED_TRACE(std::string(text) + (prefix ? "*" : ""));
      std::vector<uint32_t> by_old;
      std::vector<uint32_t> by_new;
      ASSERT_TRUE(old_reader.find(text, prefix, by_old));
      ASSERT_TRUE(new_reader.find(text, prefix, by_new));
      EXPECT_EQ(by_new, by_old);
      // A lookup gives its records in key order.
      std::sort(by_new.begin(), by_new.end());
      EXPECT_EQ(by_new, plain_search(names, text, prefix));
    }
  }
}

}  // namespace
