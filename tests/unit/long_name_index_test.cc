// Tests of the long-name index: its codec, the reader's checks and long-name matching.
#include "common/long_name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvik/list_line.h"
#include "varnek/requests/index_lookup.h"
#include "varnek/requests/long_names.h"

namespace {

// The kind is a raw byte so that tests can also build entries of kinds the reader must refuse,
// such as 0 and 3. Kind 1 is a name, kind 2 a path.
std::string entry(unsigned char kind, int32_t number, std::string_view text) {
  return encode_long_entry(static_cast<LongEntryKind>(kind), number, text);
}

TEST(LongNameIndexTest, EntriesRoundTripAndAreFoundByRecordNumber) {
  // Numbers rise within each kind, names 2 and 7 and paths 1 and 4, although the kinds are mixed
  // and path 4 comes after name 7.
  std::string bytes = long_index_header() + entry(2, 1, std::string(120, 'D') + "\\") +
                      entry(1, 2, "infozip-3.0.tar.gz") + entry(1, 7, "a.b.c") +
                      entry(2, 4, "X\\");
  // The layout byte for byte: magic, version 1, then kind, number, length.
  EXPECT_EQ(bytes.substr(0, 8), std::string("VKLN\x01\x00\x00\x00", 8));
  // Numbers are stored low byte first: 01 00 00 00 is record 1, and 79 00 is 121, the 120 letters
  // plus the backslash. The explicit size 7 is needed because the literal contains NUL bytes.
  EXPECT_EQ(bytes.substr(8, 7), std::string("\x02\x01\x00\x00\x00\x79\x00", 7));
  LongNameIndex index;
  ASSERT_TRUE(parse_long_name_index(bytes, index));
  // Stops the test on a missing entry, before the next line would dereference a null pointer.
  ASSERT_NE(index.name_of(2), nullptr);
  EXPECT_EQ(*index.name_of(2), "infozip-3.0.tar.gz");
  EXPECT_EQ(*index.name_of(7), "a.b.c");
  EXPECT_EQ(*index.path_of(1), std::string(120, 'D') + "\\");
  EXPECT_EQ(*index.path_of(4), "X\\");
  // These are a number below the first, one used only by a path, a gap and one past the last.
  for (int32_t missing : {0, 1, 3, 8}) EXPECT_EQ(index.name_of(missing), nullptr);
  EXPECT_EQ(index.path_of(2), nullptr);

  // A header alone is a valid index without entries.
  ASSERT_TRUE(parse_long_name_index(long_index_header(), index));
  // The index still held the entries of the first parse, so being empty shows that a parse
  // replaces the old content instead of adding to it.
  EXPECT_TRUE(index.empty());
}

TEST(LongNameIndexTest, DamagedFilesAreRefusedWhole) {
  const std::string header = long_index_header();
  const std::string good = entry(1, 3, "long-name.tar.gz");
  std::string version_two = header;
  // Byte 4 is the low byte of the version, right after the four magic bytes.
  version_two[4] = '\x02';
  std::string long_length = header + good;
  // Past the 8 header bytes, an entry has its kind at offset 0, its number at 1 to 4 and its
  // length at 5 and 6. The length becomes 127 while only 16 bytes of text follow.
  long_length[8 + 5] = '\x7F';  // more text than the file holds
  // Built by hand with the length bytes 00 04, which is 1024. All 1024 characters are present, so
  // the entry is refused for the limit and not for a cut text.
  std::string too_long = header + std::string("\x01\x01\x00\x00\x00\x00\x04", 7) +
                         std::string(1024, 'a');
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"short header", header.substr(0, 7)},
      {"wrong magic", "VKLX" + header.substr(4) + good},
      {"unknown version", version_two + good},
      {"cut entry head", header + good.substr(0, 5)},
      {"cut text", header + good.substr(0, good.size() - 1)},
      {"length beyond the end", long_length},
      {"unknown kind", header + entry(3, 1, "x.y.z")},
      {"kind 0", header + entry(0, 1, "x.y.z")},
      {"number 0", header + entry(1, 0, "x.y.z")},
      {"negative number", header + entry(1, -5, "x.y.z")},
      {"numbers not rising", header + entry(1, 4, "aaaaaaaaa.z") + entry(1, 4, "b.c.d")},
      {"numbers falling", header + entry(2, 9, "D\\") + entry(2, 3, "E\\")},
      {"empty text", header + entry(1, 1, "")},
      {"text over the limit", too_long},
      {"NUL in a text", header + entry(1, 1, std::string("ab\0cd.e.f", 9))},
      {"name with a backslash", header + entry(1, 1, "..\\..\\etc.x.y")},
      {"name with a slash", header + entry(1, 1, "../secret.x.y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LongNameIndex index;
    // An entry is planted beforehand, so that the check below shows a refused file also clears
    // what the index held.
    index.names.emplace_back(1, "stale");
    EXPECT_FALSE(parse_long_name_index(c.bytes, index));
    EXPECT_TRUE(index.empty());
  }
  // Kinds keep their own order: a path entry may follow a higher name.
  LongNameIndex index;
  // Path number 2 after name number 9 is accepted, whereas the same step down within one kind was
  // refused above.
  EXPECT_TRUE(parse_long_name_index(header + entry(1, 9, "a.b.c") + entry(2, 2, "D\\"),
                                    index));
}

TEST(LongNameIndexTest, LongNamesMatchPlainAndWildcardRequests) {
  const std::string name255 = std::string(251, 'n') + ".ZIP";
  // A pattern has to cover the whole name, so "INFOZIP" alone does not match, and "*.*" needs a
  // real dot. The row of 18 question marks fits the 18 characters of the name, one more does not.
  // Literals are split after \xe1 because a following "e" would be read as part of the hex escape.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " / " + c.name);
    // Only the name is upper-cased, by long_name_key; the request is compared as given. That is
    // why the lower-case 255-character name does not match itself in the table.
    EXPECT_EQ(matches_long_name(c.request, long_name_key(c.name)), c.match);
  }
  std::string upper255 = long_name_key(name255);
  // With both sides upper-cased, a name of 255 characters matches itself.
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

}  // namespace
