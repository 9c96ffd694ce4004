// Tests of the long-name index: its codec, the reader's checks and long-name matching.
#include "common/long_name_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "scratch_dir.h"

#include "tolvik/list_line.h"
#include "varnek/requests/long_names.h"
#include "varnek/requests/open_patterns.h"
#include "varnek/requests/report.h"
#include "varnek/run/run.h"

namespace {

using Entries = std::vector<std::pair<LongEntryKind, std::pair<int32_t, std::string>>>;

Entries names_and_paths(const std::vector<std::tuple<unsigned char, int32_t, std::string>>& list) {
  Entries entries;
  for (const auto& [kind, number, text] : list) {
    entries.push_back({static_cast<LongEntryKind>(kind), {number, text}});
  }
  return entries;
}

// The main entries a reader gives from the start, as number:text.
std::vector<std::string> read_names(LongNameIndexReader& reader) {
  std::vector<std::string> names;
  int32_t number = 0;
  std::string_view text;
  while (reader.next_name(number, text)) names.push_back(std::to_string(number) + ":" + std::string(text));
  return names;
}

// The records of a lookup, in the order found.
std::vector<int32_t> records_of(LongNameIndexReader& reader, std::string_view text, bool prefix,
                                bool* read = nullptr) {
  std::vector<int32_t> records;
  bool ok = reader.find_keys(text, prefix, [&](std::string_view, int32_t record) {
    records.push_back(record);
    return true;
  });
  if (read != nullptr) *read = ok;
  return records;
}

class LongIndexFile : public ::testing::Test {
 protected:
  LongIndexOpen open(const std::string& bytes) {
    s_.write("LONG.IDX", bytes);
    return reader_.open(s_.path("LONG.IDX"));
  }
  ScratchDir s_;
  LongNameIndexReader reader_;
};

TEST_F(LongIndexFile, EntriesRoundTripAndAreFoundByRecordNumber) {
  std::string bytes = make_long_name_index(names_and_paths(
      {{2, 1, std::string(120, 'D') + "\\"}, {1, 2, "infozip-3.0.tar.gz"}, {1, 7, "a.b.c"},
       {2, 4, "X\\"}}));
  // The layout byte for byte: magic, version 2, then kind, number, length,
  // the entries as given, the tables after them and the trailer at the end.
  EXPECT_EQ(bytes.substr(0, 8), std::string("VKLN\x02\x00\x00\x00", 8));
  EXPECT_EQ(bytes.substr(8, 7), std::string("\x02\x01\x00\x00\x00\x79\x00", 7));
  const std::string entries = long_index_header() + encode_long_entry(LongEntryKind::kPath, 1, std::string(120, 'D') + "\\") +
                              encode_long_entry(LongEntryKind::kMain, 2, "infozip-3.0.tar.gz") +
                              encode_long_entry(LongEntryKind::kMain, 7, "a.b.c") +
                              encode_long_entry(LongEntryKind::kPath, 4, "X\\");
  EXPECT_EQ(bytes.substr(0, entries.size()), entries);
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "VKLT");
  ASSERT_EQ(open(bytes), LongIndexOpen::kOpened);
  EXPECT_EQ(reader_.name_count(), 2u);
  EXPECT_EQ(read_names(reader_), (std::vector<std::string>{"2:infozip-3.0.tar.gz", "7:a.b.c"}));
  EXPECT_FALSE(reader_.damaged());
  ASSERT_NE(reader_.path_of(1), nullptr);
  EXPECT_EQ(*reader_.path_of(1), std::string(120, 'D') + "\\");
  EXPECT_EQ(*reader_.path_of(4), "X\\");
  EXPECT_EQ(*reader_.path_of(1), std::string(120, 'D') + "\\");
  for (int32_t missing : {0, 2, 3, 5, -1}) EXPECT_EQ(reader_.path_of(missing), nullptr);
  EXPECT_EQ(records_of(reader_, "A.B.C", false), std::vector<int32_t>{7});
  EXPECT_TRUE(reader_.check_whole());

  // No entries at all is a valid index.
  ASSERT_EQ(open(make_long_name_index({})), LongIndexOpen::kOpened);
  EXPECT_EQ(read_names(reader_), std::vector<std::string>{});
  EXPECT_EQ(records_of(reader_, "", true), std::vector<int32_t>{});
  EXPECT_EQ(reader_.path_of(1), nullptr);
  EXPECT_FALSE(reader_.damaged());
  EXPECT_EQ(reader_.open(s_.path("NONE.IDX")), LongIndexOpen::kMissing);
}

TEST_F(LongIndexFile, KeysAreFoundByNameAndByLeadingCharacters) {
  // Enough names for several blocks of keys; the same name in two areas,
  // names that differ only in case, umlauts upper-cased as requests are.
  std::vector<std::tuple<unsigned char, int32_t, std::string>> list;
  int32_t number = 0;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "file-%03d.tar.gz", (i * 7) % 300);
    list.emplace_back(1, ++number, name);
  }
  list.emplace_back(1, ++number, "file-007.tar.gz");   // 301, a second file-007
  list.emplace_back(1, ++number, "FILE-008.TAR.GZ");   // 302
  list.emplace_back(1, ++number, "\x84rger-liste.txt");  // 303
  list.emplace_back(1, ++number, "zz-last.tar.gz");      // 304
  ASSERT_EQ(open(make_long_name_index(names_and_paths(list))), LongIndexOpen::kOpened);
  // file-NNN stands at record N*43 % 300 + 1 (7 * 43 = 301).
  auto at = [](int n) { return (n * 43) % 300 + 1; };
  struct Case {
    const char* text;
    bool prefix;
    std::vector<int32_t> records;
  } cases[] = {
      {"FILE-007.TAR.GZ", false, {at(7), 301}},
      {"FILE-008.TAR.GZ", false, {at(8), 302}},
      {"FILE-000.TAR.GZ", false, {at(0)}},
      {"ZZ-LAST.TAR.GZ", false, {304}},
      {"\x8E" "RGER-LISTE.TXT", false, {303}},
      {"FILE-007.TAR", false, {}},
      {"FILE-007.TAR.GZ.", false, {}},
      {"AAA", false, {}},
      {"ZZZ", false, {}},
      {"FILE-29", true, {at(290), at(291), at(292), at(293), at(294), at(295), at(296), at(297), at(298), at(299)}},
      {"FILE-00", true, {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), 301, at(8), 302, at(9)}},
      {"ZZ", true, {304}},
      {"FILE-3", true, {}},
      {"A", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool read = false;
    EXPECT_EQ(records_of(reader_, c.text, c.prefix, &read), c.records);
    EXPECT_TRUE(read);
  }
  // A leading wildcard walks every key, in key order.
  std::vector<int32_t> all = records_of(reader_, "", true);
  ASSERT_EQ(all.size(), 304u);
  EXPECT_EQ(all.front(), at(0));
  EXPECT_EQ(all.back(), 303);  // the umlaut's byte sorts after the letters
  // A lookup ends where the visitor says.
  int seen = 0;
  EXPECT_TRUE(reader_.find_keys("FILE", true, [&](std::string_view, int32_t) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
  EXPECT_TRUE(reader_.check_whole());
}

TEST_F(LongIndexFile, DamagedFilesAreRefused) {
  const Entries good = names_and_paths({{1, 3, "long-name.tar.gz"}, {2, 1, "D\\"}});
  const std::string file = make_long_name_index(good);
  const std::string header = long_index_header();
  auto with = [](std::string bytes, std::size_t at, std::string_view put) {
    bytes.replace(at, put.size(), put);
    return bytes;
  };
  const std::size_t trailer = file.size() - kLongTrailerSize;
  std::string version_three = with(file, 4, "\x03");
  std::string long_length = with(file, 8 + 5, "\x7F");  // more text than the entries hold
  // Entries that a builder writes as given, each broken in one way.
  auto one = [](unsigned char kind, int32_t number, std::string text) {
    return make_long_name_index(names_and_paths({{kind, number, text}}));
  };
  enum Found { kAtOpen, kOnRead, kOld };
  struct Case {
    const char* what;
    std::string bytes;
    Found found;
  } cases[] = {
      {"empty file", "", kAtOpen},
      {"short header", header.substr(0, 7), kAtOpen},
      {"header alone", header, kAtOpen},
      {"wrong magic", with(file, 0, "VKLX"), kAtOpen},
      {"unknown version", version_three, kAtOpen},
      {"not 0 after the version", with(file, 6, "\x01"), kAtOpen},
      {"old version", with(file, 4, "\x01"), kOld},
      {"cut at the end", file.substr(0, file.size() - 1), kAtOpen},
      {"wrong trailer magic", with(file, file.size() - 1, "X"), kAtOpen},
      {"more paths than the table", with(file, trailer + 4, "\x09"), kAtOpen},
      {"keys before the path table", with(file, trailer + 16, std::string(1, '\x08')), kAtOpen},
      {"other keys per block", with(file, trailer + 32, "\x40"), kAtOpen},
      {"length beyond the entries", long_length, kOnRead},
      {"unknown kind", one(3, 1, "x.y.z"), kOnRead},
      {"kind 0", one(0, 1, "x.y.z"), kOnRead},
      {"number 0", one(1, 0, "x.y.z"), kOnRead},
      {"negative number", one(1, -5, "x.y.z"), kOnRead},
      {"numbers not rising",
       make_long_name_index(names_and_paths({{1, 4, "aaaaaaaaa.z"}, {1, 4, "b.c.d"}})), kOnRead},
      // Its key is shorter than any key can be.
      {"empty text", one(1, 1, ""), kAtOpen},
      {"NUL in a text", one(1, 1, std::string("ab\0cd.e.f", 9)), kOnRead},
      {"name with a backslash", one(1, 1, "..\\..\\etc.x.y"), kOnRead},
      {"name with a slash", one(1, 1, "../secret.x.y"), kOnRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongIndexOpen opened = open(c.bytes);
    if (c.found != kOnRead) {
      EXPECT_EQ(opened, c.found == kOld ? LongIndexOpen::kOldVersion : LongIndexOpen::kDamaged);
      EXPECT_FALSE(reader_.is_open());
      continue;
    }
    ASSERT_EQ(opened, LongIndexOpen::kOpened);
    read_names(reader_);
    EXPECT_TRUE(reader_.damaged());
    EXPECT_FALSE(reader_.find_keys("", true, [](std::string_view, int32_t) { return true; }));
    EXPECT_EQ(reader_.path_of(1), nullptr);
    ASSERT_EQ(open(c.bytes), LongIndexOpen::kOpened);
    EXPECT_FALSE(reader_.check_whole());
  }
  // Kinds keep their own order: a path entry may follow a higher name.
  ASSERT_EQ(open(make_long_name_index(names_and_paths({{1, 9, "a.b.c"}, {2, 2, "D\\"}}))),
            LongIndexOpen::kOpened);
  EXPECT_TRUE(reader_.check_whole());
}

TEST_F(LongIndexFile, DamagedKeysAndPathsAreFoundWhereTheyAreRead) {
  std::vector<std::tuple<unsigned char, int32_t, std::string>> list;
  for (int32_t n = 1; n <= 200; ++n) list.emplace_back(1, n, "name-" + std::to_string(1000 + n) + ".x");
  list.emplace_back(2, 5, "DIR\\");
  const std::string file = make_long_name_index(names_and_paths(list));
  // Where the sections begin, from the trailer.
  auto u64 = [&](std::size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(file[at + i]);
    return v;
  };
  const std::size_t trailer = file.size() - kLongTrailerSize;
  const std::size_t paths_at = u64(trailer + 8);
  const std::size_t keys_at = u64(trailer + 16);
  const std::size_t blocks_at = u64(trailer + 24);
  auto with = [&](std::size_t at, char put) {
    std::string bytes = file;
    bytes[at] = put;
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool keys_fail;  // else the path lookup
  } cases[] = {
      // The second key, "NAME-1002.X", made to sort after the third.
      {"keys out of order", with(keys_at + 2 * kLongKeyHead + 11, 'Z'), true},
      {"key record 0", with(keys_at, '\0'), true},
      {"block key not its first key", with(blocks_at + kLongBlockHead, 'M'), true},
      {"block offset outside the keys", with(blocks_at + kLongBlockHead + 11 + 7, '\x7F'), true},
      {"path slot to another entry", with(paths_at + 4, '\x08'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(open(c.bytes), LongIndexOpen::kOpened);
    if (c.keys_fail) {
      bool read = true;
      records_of(reader_, "NAME-1", true, &read);
      EXPECT_FALSE(read);
    } else {
      EXPECT_EQ(reader_.path_of(5), nullptr);
    }
    EXPECT_TRUE(reader_.damaged());
    ASSERT_EQ(open(c.bytes), LongIndexOpen::kOpened);
    EXPECT_FALSE(reader_.check_whole());
  }
  ASSERT_EQ(open(file), LongIndexOpen::kOpened);
  EXPECT_EQ(records_of(reader_, "NAME-1", true).size(), 200u);
  EXPECT_EQ(*reader_.path_of(5), "DIR\\");
}

TEST(LongNameIndexTest, LongNamesMatchPlainAndWildcardRequests) {
  const std::string name255 = std::string(251, 'n') + ".ZIP";
  struct Case {
    const char* request;  // upper case, as request lines are
    std::string name;     // as written in the list file
    bool match;
  } cases[] = {
      {"INFOZIP-3.0.TAR.GZ", "infozip-3.0.tar.gz", true},
      {"INFOZIP-3.0.TAR", "infozip-3.0.tar.gz", false},
      {"INFOZIP", "infozip-3.0.tar.gz", false},
      {"*.GZ", "infozip-3.0.tar.gz", true},
      {"*.GZ", "binkd-1.1a-115.src.tar.gz", true},
      {"*.GZ", "notes.gzip.txt", false},
      {"INFOZIP*", "infozip-3.0.tar.gz", true},
      {"INFOZIP*", "unzip-6.0.tar.gz", false},
      {"*", "infozip-3.0.tar.gz", true},
      {"*.*", "a.b.c", true},
      {"*.*", "averylongnamewithoutdot", false},
      {"A.B.C", "a.b.c", true},
      {"A.?.C", "a.b.c", true},
      {"A.?.C", "a.bb.c", false},
      {"A?B", "a.b.c", false},
      {"*.TAR.*", "infozip-3.0.tar.gz", true},
      {"*3.0*GZ", "infozip-3.0.tar.gz", true},
      {"*3.0*GZ?", "infozip-3.0.tar.gz", false},
      {"??????????????????", "infozip-3.0.tar.gz", true},
      {"???????????????????", "infozip-3.0.tar.gz", false},
      {"\x8E" "RGER-LISTE.TXT.GZ", "\x84rger-liste.txt.gz", true},  // umlauts upper-cased
      {"*\x99*", "gr\x94\xe1" "e.tar.gz", true},
      {"GR\x99\xe1" "E.TAR.GZ", "gr\x94\xe1" "e.tar.gz", true},  // other bytes stay
      {"GR\x99SSE.TAR.GZ", "gr\x94\xe1" "e.tar.gz", false},
      {"FOO.ZIP", "foo.zip", true},
      {"FOO?.ZIP", "foo.zip", false},  // "?" is exactly one character
      {name255.c_str(), name255, false},                       // case counts only
      {"N*.ZIP", name255, true},
      // A "*" or "?" in the name is a character like any other.
      {"*", "*name.txt.gz", true},
      {"*X", "*a*x", true},
      {"A*B", "a*b", true},
      {"A*B", "a*c", false},
      {"??", "*?", true},
      // The text after the last "*" ends the name, or it does not match.
      {"A*?Z", "abz", true},
      {"A*?Z", "az", false},
      {"*AB", "b", false},
      {"*.TAR.GZ", "x.tar.gz", true},
      {"*.TAR.GZ", "x.tar.gz.bak", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " / " + c.name);
    EXPECT_EQ(matches_long_name(c.request, long_name_key(c.name)), c.match);
  }
  std::string upper255 = long_name_key(name255);
  EXPECT_TRUE(matches_long_name(upper255, upper255));
}

TEST(LongNameIndexTest, PatternsWithManyStarsStayCheap) {
  // Backtracking to the last "*" only: this finishes at once.
  std::string pattern;
  for (int i = 0; i < 60; ++i) pattern += "*A";
  pattern += "*B";
  // Each "*A" can settle for one letter, which uses 60 of the 250, and the last star then looks
  // for a "B" in the remaining 190 and finds none. Trying other places for the earlier stars as
  // well would multiply the work with every star.
  EXPECT_FALSE(matches_long_name(pattern, std::string(250, 'A')));
  EXPECT_TRUE(matches_long_name(pattern, std::string(250, 'A') + "B"));
}

TEST(LongNameIndexTest, WhichListFileNamesNeedAnEntry) {
  // No entry is needed for up to eight characters, optionally followed by one dot and up to three
  // more. Case does not matter, and an empty extension as in "FOO." is fine, but a second dot
  // needs an entry even in the short "A.B.C".
  struct Case {
    const char* name;
    bool needs;
  } cases[] = {
      {"FOO.ZIP", false},      {"ABCDEFGH.ZIP", false}, {"ABCDEFGH", false},
      {"foo.zip", false},      {"A", false},            {"", false},
      {"ABCDEFGHI", true},     {"ABCDEFGHI.Z", true},   {"A.B.C", true},
      {"ABCDEFGH.ZIPX", true}, {"VERYLONGNAME", true},  {"infozip-3.0.tar.gz", true},
      {"A.B", false},          {"FOO.", false},         {"FOO..", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(needs_long_name(c.name), c.needs);
  }
  // The limit for paths lies between 99 and 100 characters.
  EXPECT_FALSE(needs_long_path(std::string(99, 'D')));
  EXPECT_TRUE(needs_long_path(std::string(100, 'D')));
}

TEST(LongNameIndexTest, ReportRowsOfLongNames) {
  // 30 letters, a blank and 29 letters make 60 characters. The row breaks after the blank, which
  // stays at the end of the first row; the rest is indented by 24, that is 12 for the name, 10 for
  // the size and 2 blanks.
  const std::string desc60 = std::string(30, 'a') + " " + std::string(29, 'b');
  struct Case {
    const char* name;
    bool own_line;
    std::string description;
    std::string rows;
  } cases[] = {
      {"infozip-3.0.tar.gz", true, "Zip",
       "infozip-3.0.tar.gz\n" + std::string(12, ' ') + "        42  Zip\n"},
      {"infozip-3.0.tar.gz", true, desc60,
       "infozip-3.0.tar.gz\n" + std::string(12, ' ') + "        42  " + std::string(30, 'a') +
           " \n" + std::string(24, ' ') + std::string(29, 'b') + "\n"},
      // Twelve characters still fit the column.
      {"VERYLONGNAME", true, "Zip", "VERYLONGNAME        42  Zip\n"},
      // Without long names configured, rows stay as they were.
      {"ABCDEFGHIJKLM", false, "Zip", "ABCDEFGHIJKLM        42  Zip\n"},
  };
  // With own_line set, a name over twelve characters gets a row of its own and the size keeps its
  // column. Without it, the 13 characters of the last case push the size one column to the right.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sent_file_rows(c.name, 42, c.description, c.own_line), c.rows);
  }
}

// A pass's long names: lookups of the patterns that share a beginning,
// their budget of tries, the matches that can be held, and the call's bound
// on requests matched against every long name. Whatever way a request
// takes, it finds exactly the long names it matches.
class LongNameLookups : public ::testing::Test {
 protected:
  // Long names longfile-NNNN.tar.gz for records 1 to kNames, and two
  // others after them.
  static constexpr int32_t kNames = 2100;

  void SetUp() override {
    Entries entries;
    for (int32_t n = 1; n <= kNames; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "longfile-%04d.tar.gz", static_cast<int>(n));
      entries.push_back({LongEntryKind::kMain, {n, name}});
    }
    entries.push_back({LongEntryKind::kMain, {kNames + 1, "infozip-3.0.tar.gz"}});
    entries.push_back({LongEntryKind::kMain, {kNames + 2, "readme-first.txt"}});
    for (const auto& entry : entries) names_.push_back({entry.second.first, entry.second.second});
    s_.write("HD.LNG", make_long_name_index(entries));
  }

  // Runs one pass over the long names for the requests (upper case, cut)
  // and gives, for each request, "refused" or the records it met.
  std::vector<std::string> pass(const std::vector<std::string>& requests, int32_t bound,
                                int passes = 1) {
    ::Run run;
    run.settings.maxopenpatterns = bound;
    run.settings.hd.long_index = s_.path("HD.LNG");
    for (const std::string& text : requests) {
      run.tables.requests.push_back(Request{text, text, RequestOutcome::kNotSend, "", {}});
    }
    refuse_open_patterns(run);
    OpenPatternBound open_bound;
    open_bound.start(run);
    std::vector<std::vector<int32_t>> met(requests.size());
    for (int round = 0; round < passes; ++round) {
      EXPECT_EQ(run.long_names.open(run.settings.hd.long_index), LongIndexOpen::kOpened);
      LongNameMatches matches;
      matches.start(run, requests.size(), open_bound);
      for (std::size_t k = 0; k < requests.size(); ++k) {
        if (run.tables.requests[k].outcome != RequestOutcome::kMaxOpen) matches.by_name(k);
      }
      matches.needed(1);
      // Refusals come with the first lookups, before any long name is met.
      for (uint32_t k : matches.refused()) {
        EXPECT_EQ(round, 0) << k;
        EXPECT_EQ(run.tables.requests[k].outcome, RequestOutcome::kMaxOpen);
      }
      met.assign(requests.size(), {});
      std::vector<uint32_t> out;
      for (std::size_t first = 1;;) {
        std::size_t number = matches.next_from(first);
        if (number == 0) break;
        out.clear();
        matches.matching(number, long_name_key(matches.name()), out);
        EXPECT_TRUE(matches.refused().empty());
        for (uint32_t k : out) met[k].push_back(static_cast<int32_t>(number));
        first = number + 1;
      }
    }
    std::vector<std::string> results;
    for (std::size_t k = 0; k < requests.size(); ++k) {
      if (run.tables.requests[k].outcome == RequestOutcome::kMaxOpen) {
        EXPECT_TRUE(met[k].empty()) << k;
        results.push_back("refused");
        continue;
      }
      std::vector<int32_t> want;
      for (const auto& [number, name] : names_) {
        if (matches_long_name(requests[k], long_name_key(name))) want.push_back(number);
      }
      std::sort(met[k].begin(), met[k].end());
      EXPECT_EQ(met[k], want) << requests[k];
      results.push_back(std::to_string(met[k].size()));
    }
    return results;
  }

  ScratchDir s_;
  std::vector<std::pair<int32_t, std::string>> names_;
};

TEST_F(LongNameLookups, WhatTheBoundLetsThroughAndWhatItRefuses) {
  using Strings = std::vector<std::string>;
  // Patterns of the beginning "L" whose one walk costs more than the
  // budget: kNames keys, each tried on every one of them.
  const std::size_t over_budget = kLongLookupTries / kNames + 1;
  Strings same_lead;
  for (std::size_t i = 0; i < over_budget; ++i) same_lead.push_back("L*" + std::to_string(i) + ".TAR.GZ");
  // As many patterns, each of a beginning of its own: every walk is short.
  Strings own_leads;
  for (std::size_t i = 0; i < over_budget; ++i) own_leads.push_back("LONGFILE-" + std::to_string(i) + "*");
  const Strings normal = {"INFOZIP-3.0.TAR.GZ", "LONGFILE-00*", "READ*", "LONGFILE-0042.TAR.GZ"};
  auto with = [](Strings head, const Strings& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  auto count_of = [](const Strings& results, const std::string& what) {
    return static_cast<std::size_t>(std::count(results.begin(), results.end(), what));
  };
  struct Case {
    const char* what;
    Strings requests;
    int32_t bound;
    std::size_t refused;
    std::vector<std::size_t> kept;  // requests never refused
  };
  std::vector<std::size_t> normal_at;
  for (std::size_t k = 0; k < normal.size(); ++k) normal_at.push_back(over_budget + k);
  std::vector<Case> cases = {
      {"a normal call is never cut", normal, 1, 0, {0, 1, 2, 3}},
      {"patterns of their own beginnings stay within the budget", with(own_leads, normal), 1, 0,
       normal_at},
      // The first three of the beginning go by every long name, in
      // request order; plain names and short walks are never cut.
      {"one beginning over the budget", with(same_lead, normal), 3, over_budget - 3,
       {0, 1, 2, normal_at[0], normal_at[1], normal_at[2], normal_at[3]}},
      {"no bound", with(same_lead, normal), 0, 0, {0, over_budget - 1}},
      // "*.TAR.GZ" holds one of the two before the passes.
      {"a leading star holds its count", with({"*.TAR.GZ"}, same_lead), 2, over_budget - 1,
       {0, 1}},
  };
  // One pattern asked by so many requests that its matches cannot be held.
  const std::size_t crowd = kMaxHeldLongMatches / kNames + 1;
  cases.push_back({"too many matches to hold", Strings(crowd, "LONGFILE-*"), 2, crowd - 2, {0, 1}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings results = pass(c.requests, c.bound);
    EXPECT_EQ(count_of(results, "refused"), c.refused);
    for (std::size_t k : c.kept) EXPECT_NE(results[k], "refused") << k;
  }
  // A second pass on the same bound refuses nothing more and lets the same
  // requests through.
  EXPECT_EQ(pass(with(same_lead, normal), 3, 2), pass(with(same_lead, normal), 3, 1));
}

}  // namespace
