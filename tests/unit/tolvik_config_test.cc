// Tests of tolvik.cfg lines: preparing them, the settings, and area lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvik/area_line.h"
#include "tolvik/settings.h"

namespace {

// Checks the path of a tolvik.cfg line: prepare_config_line trims and upper-cases it in place and
// tells whether it is used, then take_setting_line or parse_area_line takes its values. The order
// matters, since the keywords and levels are given to the parsers in upper case. The helper
// settings_of runs the first two steps over a list of lines for one index set, and the later tests
// compare the settings that come out.
TEST(TolvikConfigTest, PreparedLines) {
  // Trailing line ends and blanks go, but a trailing tab stops the trimming and stays, along with
  // the blank before it. Blanks between the fields are kept as they are. The byte \x94 becomes
  // \x99, the code page 437 capital.
  struct Case {
    std::string raw;
    bool used;
    std::string line;
  } cases[] = {
      {"  hdMainIndex  c:\\idx\\m\x94.idx \t \r\n", true,
       "HDMAININDEX  C:\\IDX\\M\x99.IDX \t"},
      {"\tHD a c:\\files list.bbs\n", true, "HD A C:\\FILES LIST.BBS"},
      {"; HD A C:\\FILES LIST.BBS\n", false, ";"},
      {" \t;kommentar\n", false, ";"},
      {"   \r\n", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raw);
    std::string line = c.raw;
    EXPECT_EQ(prepare_config_line(line), c.used);
    // For an unused line only the return value counts; what is left in the buffer is not compared.
    if (c.used) {
      EXPECT_EQ(line, c.line);
    }
  }
}

// Gives the settings that the lines leave for one index set. Lines that preparation refuses, such
// as comments, never reach take_setting_line.
TolvikSettings settings_of(const std::vector<std::string>& lines,
                           IndexSet mode) {
  TolvikSettings settings;
  // A copy, because preparing changes the line in place.
  for (std::string line : lines) {
    if (prepare_config_line(line)) take_setting_line(line, mode, settings);
  }
  return settings;
}

// The same lines are read once for each mode: the HD and CD keys fill the same four path fields,
// and those of the other mode are ignored. DESCBEGIN and UNIXLISTS count in both.
TEST(TolvikConfigTest, SettingsOfEachMode) {
  const std::vector<std::string> lines = {
      "HDMAININDEX  hd\\main.idx  ",  "HDMAINPATHINDEX hd\\path.idx",
      "HDMAINDESCINDEX hd\\desc.idx", "CDMAININDEX cd\\main.idx",
      "CDMAINPATHINDEX cd\\path.idx", "CDMAINDESCINDEX cd\\desc.idx",
      "HDMAININDEX hd\\second.idx",   "DESCBEGIN 20",
      "HDLONGINDEX hd\\long.idx",     "CDLONGINDEX cd\\long.idx", "UNIXLISTS"};
  TolvikSettings hd = settings_of(lines, IndexSet::kHardDisk);
  EXPECT_EQ(hd.paths.main_index, "HD\\SECOND.IDX");  // the last value wins
  EXPECT_EQ(hd.paths.path_index, "HD\\PATH.IDX");
  EXPECT_EQ(hd.paths.desc_index, "HD\\DESC.IDX");
  EXPECT_EQ(hd.paths.long_index, "HD\\LONG.IDX");
  EXPECT_EQ(desc_column(hd), 20);
  EXPECT_TRUE(hd.unix_lists);
  TolvikSettings cd = settings_of(lines, IndexSet::kCd);
  EXPECT_EQ(cd.paths.main_index, "CD\\MAIN.IDX");
  EXPECT_EQ(cd.paths.path_index, "CD\\PATH.IDX");
  EXPECT_EQ(cd.paths.desc_index, "CD\\DESC.IDX");
  EXPECT_EQ(cd.paths.long_index, "CD\\LONG.IDX");
  EXPECT_EQ(desc_column(cd), 20);
  EXPECT_TRUE(cd.unix_lists);

  // An area line is no setting, so this shows the defaults, among them description column 13.
  TolvikSettings none = settings_of({"HD A C:\\F L.BBS"}, IndexSet::kHardDisk);
  EXPECT_EQ(none.paths.main_index, "");
  EXPECT_EQ(none.paths.long_index, "");
  EXPECT_EQ(desc_column(none), 13);
  EXPECT_FALSE(none.unix_lists);

  // A path that is too long is cut to kMaxIndexPath, not refused.
  std::string long_path(300, 'P');
  EXPECT_EQ(
      settings_of({"CDMAININDEX " + long_path}, IndexSet::kCd).paths.main_index,
      std::string(kMaxIndexPath, 'P'));
}

// The column is never below 1, so 0, negative and unreadable numbers all give 1. A number beyond
// 32 bits is clamped to the largest int32_t.
TEST(TolvikConfigTest, DescriptionColumn) {
  struct Case {
    std::string line;
    int32_t column;
  } cases[] = {
      {"DESCBEGIN 14", 14}, {"DESCBEGIN=14", 1},  // "=14" reads as 0
      {"DESCBEGIN 0", 1},   {"DESCBEGIN -5", 1},
      {"DESCBEGIN 1", 1},   {"DESCBEGIN 99999999999", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(desc_column(settings_of({c.line}, IndexSet::kHardDisk)),
              c.column);
  }
}

// The level letter stands in column 4: A is 1, K is 2 and everything else, a blank included, is 3.
// The first "!" ends the list file and starts the password, whose leading blanks go while later
// "!" stay in it. A directory gets its closing backslash, except in the last row, where the cut
// text already fills kMaxAreaDirectory.
TEST(TolvikConfigTest, AreaLines) {
  struct Case {
    std::string line;  // prepared: trimmed and upper-cased
    bool taken;
    int32_t level;
    std::string directory, list_file, password;
  } cases[] = {
      {"HD A C:\\FILES\\UTIL C:\\FILES\\UTIL\\FILES.BBS", true, 1,
       "C:\\FILES\\UTIL\\", "C:\\FILES\\UTIL\\FILES.BBS", ""},
      {"HD K C:\\FILES\\ LIST.BBS ! GEHEIM", true, 2, "C:\\FILES\\", "LIST.BBS",
       "GEHEIM"},
      {"CD P E:\\CD L.BBS!PW", true, 3, "E:\\CD\\", "L.BBS", "PW"},
      {"HD  C:\\FILES L.BBS", true, 3, "C:\\FILES\\", "L.BBS", ""},
      {"HD X    C:\\F     L.BBS    !   PW X !Y", true, 3, "C:\\F\\", "L.BBS",
       "PW X !Y"},
      {"HD A C:\\FILES", false, 0, "", "", ""},
      {"HD A C:\\FILES !PW", false, 0, "", "", ""},
      {"HD A", false, 0, "", "", ""},
      {"HD A " + std::string(120, 'D') + " " + std::string(120, 'L') + " !" +
           std::string(30, 'W'),
       true, 1, std::string(kMaxAreaDirectory, 'D'),
       std::string(kMaxListFileName, 'L'), std::string(kMaxAreaPassword, 'W')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    AreaLine area;
    ASSERT_EQ(parse_area_line(c.line, area), c.taken);
    // A refused line promises nothing about the fields of area, so they are not compared.
    if (!c.taken) continue;
    EXPECT_EQ(area.access_level, c.level);
    EXPECT_EQ(area.directory, c.directory);
    EXPECT_EQ(area.list_file, c.list_file);
    EXPECT_EQ(area.password, c.password);
  }
}

}  // namespace
