// Tests of the area spellings kept with a name index: what the build finds, the table's bytes, and what a call takes from it.
#include "common/area_spelling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/host/clock.h"
#include "common/host/path.h"
#include "common/index_records.h"
#include "common/little_endian.h"
#include "common/name_index.h"
#include "common/name_index_check.h"
#include "scratch_dir.h"
#include "tolvik/area_spellings.h"
#include "tolvik/block_writer.h"
#include "tolvik/name_index_writer.h"

namespace {

namespace fs = std::filesystem;

// Late enough that the directories just made count as settled.
int64_t later() { return epoch_seconds() + 60; }

class AreaSpellingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(s_.dir() / "Files" / "Area1");
    fs::create_directories(s_.dir() / "Files" / "area2");
    fs::create_directories(s_.dir() / "Files" / "Area2");
    fs::create_directories(s_.dir() / "Files" / "exact");
    // The index files stay out of the directories whose state is kept.
    fs::create_directories(s_.dir() / "idx");
  }

  // The spelling the build keeps for a text, which must fail or hold what
  // host_path gives.
  AreaSpelling spelled(const std::string& text, int64_t now) {
    AreaSpelling spelling;
    if (!spell_area_directory(text, now, spelling)) return {};
    EXPECT_EQ(spelling.host, host_path(text));
    EXPECT_EQ(spelling.text, text);
    return spelling;
  }

  static FileIdentity path_index_of(uint32_t records) {
    FileIdentity paths;
    paths.device = 8;
    paths.inode = 815;
    paths.size = int64_t{records} * int64_t{kPathRecordSize};
    paths.modified_seconds = 1700000001;
    paths.modified_nanoseconds = 42;
    return paths;
  }

  // A name index of one record whose spelling table holds those entries
  // for the path index of that identity; returns its bytes.
  std::string write_names(const std::vector<std::string>& entries, const FileIdentity& paths,
                          const std::string& file = "idx/NAMES.IDX") {
    std::string record(kMainRecordSize, '\0');
    std::memcpy(record.data(), "A.ZIP", 5);
    NameIndexWriter writer;
    writer.set_scratch_directory(s_.dir().string());
    writer.add(record.data());
    BlockWriter out;
    EXPECT_TRUE(out.create(s_.path(file)));
    EXPECT_TRUE(writer.finish(out, main_, encode_spelling_table(paths, entries)));
    EXPECT_TRUE(out.close());
    EXPECT_TRUE(out.put_in_place());
    return s_.read(file);
  }

  ScratchDir s_;
  FileIdentity main_{3, 4711, static_cast<int64_t>(kMainRecordSize), 1700000000, 7};
};

TEST_F(AreaSpellingTest, TheBuildKeepsWhatHostPathFindsWithTheDirectoriesThatDecided) {
  const std::string scratch = s_.dir().string();
  struct Case {
    std::string text;
    std::string host;  // empty: nothing kept
    int guards;        // -1: as many as components differ (below)
  } cases[] = {
      {s_.dos_text("Files/Area1") + "\\", scratch + "/Files/Area1/", -1},
      // Two spellings of one name: the first in byte order, as host_path.
      {scratch + "/FILES/AREA2\\", scratch + "/Files/Area2/", 2},
      {scratch + "/Files/area2\\", scratch + "/Files/area2/", 0},
      {scratch + "/Files/exact/", scratch + "/Files/exact/", 0},
      {scratch + "/FILES/MISSING\\", "", 0},
      {"FILES\\AREA1\\", "", 0},  // relative: a call may run elsewhere
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AreaSpelling spelling = spelled(c.text, later());
    EXPECT_EQ(spelling.host, c.host);
    if (c.guards >= 0) {
      EXPECT_EQ(spelling.guards.size(), static_cast<std::size_t>(c.guards));
    }
  }
  // Every component upper-cased: each one found in another spelling is
  // guarded by the state of its parent, down to the area's own.
  AreaSpelling upper = spelled(s_.dos_text("Files/Area1") + "\\", later());
  std::size_t differing = 0;
  for (char c : scratch + "/Files/Area1") differing += c == '/';
  ASSERT_FALSE(upper.guards.empty());
  EXPECT_LE(upper.guards.size(), differing);
  for (const SpellingGuard& guard : upper.guards) {
    // Directories above the scratch one change as other tests run beside
    // this one; only those of this test hold still.
    if (guard.length < scratch.size()) continue;
    DirectoryState now;
    ASSERT_TRUE(directory_state(upper.host.substr(0, guard.length), now));
    EXPECT_EQ(guard.state, now);
  }
  EXPECT_EQ(upper.guards.back().length, scratch.size() + std::strlen("/Files"));
  // Directories changed a moment ago may not show a later change: nothing
  // is kept for them.
  EXPECT_TRUE(spelled(scratch + "/FILES/AREA1\\", epoch_seconds()).host.empty());
  EXPECT_FALSE(spelled(scratch + "/Files/exact/", epoch_seconds()).host.empty());
}

TEST_F(AreaSpellingTest, EntriesAndTablesOutsideTheirBoundsAreRefused) {
  AreaSpelling spelling = spelled(s_.dir().string() + "/FILES/AREA1\\", later());
  ASSERT_EQ(spelling.guards.size(), 2u);
  const std::string entry = encode_area_spelling(spelling);
  AreaSpelling decoded;
  ASSERT_TRUE(decode_area_spelling(entry, decoded));
  EXPECT_EQ(decoded, spelling);

  std::string long_text = entry;
  store_le16(long_text.data(), 0xFFFF);
  std::string guard_inside_name = entry;  // a start that ends inside a component
  const std::size_t guards_at = entry.size() - 2 * kSpellingGuardSize;
  store_le16(guard_inside_name.data() + guards_at, static_cast<uint16_t>(spelling.guards[0].length + 1));
  std::string guard_whole_host = entry;
  store_le16(guard_whole_host.data() + guards_at, static_cast<uint16_t>(spelling.host.size()));
  std::string more_guards = entry;
  store_le16(more_guards.data() + guards_at - 2, 3);
  const std::size_t host_at = 2 + spelling.text.size() + 2;
  std::string relative_host = entry;
  relative_host[host_at] = 'x';
  std::string nul_in_host = entry;
  nul_in_host[host_at + 4] = '\0';
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut short", entry.substr(0, entry.size() - 1)},
      {"bytes left over", entry + "x"},
      {"a length past the entry", long_text},
      {"a guard inside a name", guard_inside_name},
      {"a guard on the whole directory", guard_whole_host},
      {"more guards than bytes", more_guards},
      {"a host directory not absolute", relative_host},
      {"a NUL in the host directory", nul_in_host},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(decode_area_spelling(c.bytes, decoded));
  }

  // The table's offsets: in order, from the end of the offsets on, up to
  // its end; a whole table is no damage of the name index.
  const FileIdentity paths = path_index_of(2);
  const std::string good = write_names({entry, ""}, paths);
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(good, header));
  EXPECT_EQ(header.spellings, kSpellingHeadSize + 3 * kSpellingOffsetSize + entry.size());
  EXPECT_EQ(check_name_index_file(s_.path("idx/NAMES.IDX"), main_), NameIndexFit::kFits);
  const std::size_t offsets_at = static_cast<std::size_t>(name_spellings_at(header)) + kSpellingHeadSize;
  std::string swapped = good;
  store_le32(swapped.data() + offsets_at + kSpellingOffsetSize, static_cast<uint32_t>(header.spellings + 1));
  std::string bad_entry = good;
  store_le16(bad_entry.data() + offsets_at + 3 * kSpellingOffsetSize, 0xFFFF);
  std::string more_records = good;
  store_le32(more_records.data() + offsets_at - kSpellingHeadSize, 0x40000000);
  for (const std::string& bytes : {swapped, bad_entry, more_records}) {
    s_.write("idx/CASE.IDX", bytes);
    EXPECT_EQ(check_name_index_file(s_.path("idx/CASE.IDX"), main_), NameIndexFit::kDamaged);
    // A lookup of names does not need the table; a call's spellings give
    // nothing from it, and the call resolves its areas itself.
    NameIndexReader names;
    EXPECT_TRUE(names.open(s_.path("idx/CASE.IDX"), main_));
    AreaSpellingReader reader;
    if (reader.open(s_.path("idx/CASE.IDX"), paths)) {
      EXPECT_EQ(reader.directory(1, spelling.text), "");
      EXPECT_EQ(reader.directory(2, spelling.text), "");
    }
  }
}

TEST_F(AreaSpellingTest, ACallTakesASpellingOnlyWhileItsDirectoriesAreAsTheyWere) {
  const std::string scratch = s_.dir().string();
  AreaSpelling first = spelled(scratch + "/FILES/AREA1\\", later());
  AreaSpelling second = spelled(scratch + "/FILES/EXACT\\", later());
  ASSERT_FALSE(first.host.empty());
  ASSERT_FALSE(second.host.empty());
  // A guard whose directory has changed since (its change time moved).
  AreaSpelling changed = spelled(scratch + "/FILES/AREA2\\", later());
  ASSERT_FALSE(changed.guards.empty());
  changed.guards.back().state.changed_nanoseconds ^= 1;
  // A small table is read an entry at a time for the first few areas and
  // then whole; one past 64 KiB (many areas after these four) always an
  // entry at a time. Each way gives the same.
  for (std::size_t more : {std::size_t{0}, std::size_t{600}}) {
    SCOPED_TRACE(more);
    const FileIdentity paths = path_index_of(static_cast<uint32_t>(4 + more));
    std::vector<std::string> entries = {encode_area_spelling(first), "",
                                        encode_area_spelling(changed),
                                        encode_area_spelling(second)};
    entries.resize(4 + more, encode_area_spelling(first));
    NameIndexHeader header;
    ASSERT_TRUE(decode_name_header(write_names(entries, paths), header));
    EXPECT_EQ(header.spellings > 64 * 1024, more > 0) << header.spellings;
    const int32_t past = static_cast<int32_t>(4 + more + 1);
    AreaSpellingReader reader;
    FileIdentity other = paths;
    other.inode += 1;
    EXPECT_FALSE(reader.open(s_.path("idx/NAMES.IDX"), other));
    FileIdentity longer = paths;
    longer.size += kPathRecordSize;
    EXPECT_FALSE(reader.open(s_.path("idx/NAMES.IDX"), longer));
    ASSERT_TRUE(reader.open(s_.path("idx/NAMES.IDX"), paths));
    struct Case {
      int32_t number;
      std::string text;
      std::string host;
    } cases[] = {
        {1, first.text, scratch + "/Files/Area1/"},
        {1, scratch + "/FILES/AREA1/", ""},  // another text for the record
        {2, first.text, ""},                 // no spelling kept
        {3, changed.text, ""},
        {4, second.text, scratch + "/Files/exact/"},
        {0, first.text, ""},
        {past, first.text, ""},
        {past - 1, first.text, more > 0 ? scratch + "/Files/Area1/" : ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.number);
      EXPECT_EQ(reader.directory(c.number, c.text), c.host);
    }
  }
  // Renamed since the build: nothing is taken (the directory itself is
  // looked at each time).
  const FileIdentity paths = path_index_of(4);
  write_names({encode_area_spelling(first), "", encode_area_spelling(changed),
               encode_area_spelling(second)},
              paths);
  AreaSpellingReader reader;
  ASSERT_TRUE(reader.open(s_.path("idx/NAMES.IDX"), paths));
  EXPECT_EQ(reader.directory(4, second.text), s_.dir().string() + "/Files/exact/");
  fs::rename(s_.dir() / "Files" / "exact", s_.dir() / "Files" / "Exact");
  EXPECT_EQ(reader.directory(4, second.text), "");
  AreaSpellingReader fresh;
  ASSERT_TRUE(fresh.open(s_.path("idx/NAMES.IDX"), paths));
  EXPECT_EQ(fresh.directory(4, second.text), "");
}

// A file of the version before the spellings is read for its names, and
// gives no spellings.
TEST_F(AreaSpellingTest, ANameIndexWithoutTheTableIsReadAsBefore) {
  AreaSpelling spelling = spelled(s_.dir().string() + "/FILES/AREA1\\", later());
  const FileIdentity paths = path_index_of(1);
  const std::string current = write_names({encode_area_spelling(spelling)}, paths);
  NameIndexHeader header;
  ASSERT_TRUE(decode_name_header(current, header));
  std::string before = current.substr(0, static_cast<std::size_t>(name_spellings_at(header)));
  before[4] = 2;
  store_le32(before.data() + 56, 0);
  s_.write("idx/BEFORE.IDX", before);
  EXPECT_EQ(check_name_index_file(s_.path("idx/BEFORE.IDX"), main_), NameIndexFit::kFits);
  NameIndexReader names;
  ASSERT_TRUE(names.open(s_.path("idx/BEFORE.IDX"), main_));
  std::vector<uint32_t> found;
  EXPECT_TRUE(names.find("A.ZIP", false, found));
  EXPECT_EQ(found, std::vector<uint32_t>{0});
  AreaSpellingReader reader;
  EXPECT_FALSE(reader.open(s_.path("idx/BEFORE.IDX"), paths));
  EXPECT_FALSE(reader.open(s_.path("idx/MISSING.IDX"), paths));
  EXPECT_TRUE(reader.open(s_.path("idx/NAMES.IDX"), paths));
  EXPECT_EQ(reader.directory(1, spelling.text), spelling.host);
}

// The build's table goes through a scratch file once it is large, and is
// the same table as its entries give.
TEST_F(AreaSpellingTest, TheBuildWritesTheTableItsEntriesGive) {
  AreaSpellings spellings;
  spellings.set_scratch_directory(s_.path("idx"));
  std::vector<std::string> entries;
  AreaSpelling root;
  ASSERT_TRUE(spell_area_directory("\\", later(), root));
  EXPECT_EQ(root.host, "/");
  // Enough entries to pass the bytes held before the scratch file, with
  // records that keep none between them.
  for (std::size_t i = 0; entries.size() * 6 < 3 * kSpellingPendingBytes; ++i) {
    const bool kept = i % 3 != 0;
    spellings.add(kept ? "\\" : "RELATIVE\\");
    entries.push_back(kept ? encode_area_spelling(root) : std::string());
  }
  const FileIdentity paths = path_index_of(static_cast<uint32_t>(entries.size()));
  const std::string want = encode_spelling_table(paths, entries);
  EXPECT_EQ(spellings.table_size(), want.size());
  BlockWriter out;
  ASSERT_TRUE(out.create(s_.path("idx/TABLE")));
  EXPECT_TRUE(spellings.write_table(out, paths));
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(out.put_in_place());
  EXPECT_EQ(s_.read("idx/TABLE"), want);
  EXPECT_EQ(names_in(s_.dir() / "idx"), std::vector<std::string>{"TABLE"});
}

}  // namespace
