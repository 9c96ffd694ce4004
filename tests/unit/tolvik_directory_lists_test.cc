// Tests of directory areas and file lists: their keys, descript.ion lines, names passed over, list lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tolvik/area_line.h"
#include "tolvik/area_walk.h"
#include "tolvik/descriptions.h"
#include "tolvik/list_format.h"
#include "tolvik/settings.h"

namespace {

// Checks what leads from tolvik.cfg to the written file lists: the settings of a directory scan,
// directory areas and their titles, descript.ion lines, the choice and order of names, and the
// layout of a list entry. Here settings_of prepares each line before its setting is taken, which
// is why the tests may write keys in lower case and still expect upper-case values. The other
// tests call one step each with plain values and read no directory, so they depend on no files.
TolvikSettings settings_of(const std::vector<std::string>& lines) {
  TolvikSettings settings;
  for (std::string line : lines) {
    if (prepare_config_line(line)) take_setting_line(line, IndexSet::kCd, settings);
  }
  return settings;
}

// Patterns are separated by blanks or tabs, and a second SCANEXCLUDE line adds to the list instead
// of replacing it.
TEST(TolvikWalkSettingsTest, KeysAndTheirDefaults) {
  TolvikSettings none = settings_of({"HD A C:\\F *", "DESCBEGIN 14"});
  EXPECT_EQ(none.scan_depth, 0);
  EXPECT_TRUE(none.scan_excludes.empty());
  EXPECT_EQ(none.all_files_list, "");
  EXPECT_EQ(none.new_files_list, "");
  EXPECT_EQ(none.new_files_days, kDefaultNewFilesDays);
  EXPECT_FALSE(none.lists_utf8);

  TolvikSettings set = settings_of({"scandepth 3", "ScanExclude *.bak  ~*\t*.tmp",
                                    "SCANEXCLUDE CVS", "allfileslist c:\\liste\\alle.txt",
                                    "NEWFILESLIST neu.txt", "NEWFILESDAYS 30", "LISTUTF8"});
  EXPECT_EQ(set.scan_depth, 3);
  EXPECT_EQ(set.scan_excludes, (std::vector<std::string>{"*.BAK", "~*", "*.TMP", "CVS"}));
  EXPECT_EQ(set.all_files_list, "C:\\LISTE\\ALLE.TXT");
  EXPECT_EQ(set.new_files_list, "NEU.TXT");
  EXPECT_EQ(set.new_files_days, 30);
  EXPECT_TRUE(set.lists_utf8);
  EXPECT_EQ(set.desc_begin, kDefaultDescBegin);

  // Numbers out of range are moved to the nearest limit and not refused: the depth stays between 0
  // and kMaxScanDepth, the days at 1 or more.
  EXPECT_EQ(settings_of({"SCANDEPTH 99"}).scan_depth, kMaxScanDepth);
  EXPECT_EQ(settings_of({"SCANDEPTH -2"}).scan_depth, 0);
  EXPECT_EQ(settings_of({"NEWFILESDAYS 0"}).new_files_days, 1);
}

TEST(TolvikWalkSettingsTest, DirectoryAreasAndTitles) {
  AreaLine area;
  ASSERT_TRUE(parse_area_line("HD A C:\\MIRROR * ! PW", area));
  EXPECT_TRUE(area.from_directory);
  EXPECT_EQ(area.password, "PW");
  // The same area is filled again, so the flag has to be set back to false. Only a bare "*" names
  // a directory area; a pattern such as "*.BBS" is taken as a list file.
  ASSERT_TRUE(parse_area_line("HD A C:\\MIRROR *.BBS", area));
  EXPECT_FALSE(area.from_directory);
  EXPECT_FALSE(parse_area_line("HD A C:\\MIRROR", area));

  // The key is looked for in the prepared line, but the title comes from the raw one, because
  // preparing would turn it into capitals. A line with another key leaves the title alone, while
  // AREATITLE without text empties it.
  std::string title = "vorher";
  EXPECT_FALSE(take_area_title("AREA TITLE X", "Area Title X", title));
  EXPECT_EQ(title, "vorher");
  EXPECT_TRUE(take_area_title("AREATITLE  DIES UND DAS", " AreaTitle  Dies und das \r\n", title));
  EXPECT_EQ(title, "Dies und das");
  EXPECT_TRUE(take_area_title("AREATITLE", "AREATITLE", title));
  EXPECT_EQ(title, "");
  EXPECT_TRUE(take_area_title("AREATITLE", "areatitle " + std::string(100, 'x'), title));
  EXPECT_EQ(title, std::string(kMaxAreaTitle, 'x'));
}

// A name ends at the first blank or tab, or at its closing quote, after which the text may follow
// directly. An empty name, an unclosed quote or a blank at the start refuses the line, but a name
// without text is taken. The text ends before a \x04 byte and is cut to 269 characters.
TEST(TolvikDescriptionsTest, Lines) {
  struct Case {
    std::string line;
    bool taken;
    std::string name, text;
  } cases[] = {
      {"FOO.ZIP Ein Werkzeug\r\n", true, "FOO.ZIP", "Ein Werkzeug"},
      {"foo.zip\t  Tab und Blanks  \n", true, "foo.zip", "Tab und Blanks"},
      {"\"mein name.txt\" Mit Blank\n", true, "mein name.txt", "Mit Blank"},
      {"\"mein name.txt\"Direkt\n", true, "mein name.txt", "Direkt"},
      {"\"offen.txt Ohne Ende\n", false, "", ""},
      {"\"\" Leer\n", false, "", ""},
      {"NUR.ZIP\n", true, "NUR.ZIP", ""},
      {"A.ZIP Text\x04\xC2" "extra\n", true, "A.ZIP", "Text"},
      {" VORNE.ZIP Blank davor\n", false, "", ""},
      {"\n", false, "", ""},
      {"L.ZIP " + std::string(400, 'd'), true, "L.ZIP", std::string(269, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Both start with content, so that a value left unwritten shows: "NUR.ZIP" has to empty the
    // text.
    std::string name = "x";
    std::string text = "y";
    EXPECT_EQ(parse_description_line(c.line, name, text), c.taken);
    if (c.taken) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(text, c.text);
    }
  }
  // Names are found ignoring ASCII case, a UTF-8 name by its code page 437 form.
  EXPECT_EQ(description_key("Foo.Zip"), description_key("FOO.ZIP"));
  // The name is first brought to code page 437, C3 BC becoming 81 and C3 9F becoming E1, and then
  // only its ASCII letters are raised. So \x81 stays, where text_upper would make it \x9A.
  EXPECT_EQ(description_key("gr\xC3\xBC\xC3\x9F.txt"), "GR\x81\xE1.TXT");
  EXPECT_EQ(description_key("gr\x81\xE1.txt"), "GR\x81\xE1.TXT");
  EXPECT_EQ(cp437_form("gr\xC3\xBC\xC3\x9F.txt"), "gr\x81\xE1.txt");
  EXPECT_EQ(cp437_form("\xE2\x82\xAC.txt"), "?.txt");  // no code page 437 form
  // These bytes are not valid UTF-8, so they are taken to be code page 437 already and stay.
  EXPECT_EQ(cp437_form("gr\x81\xE1.txt"), "gr\x81\xE1.txt");
}

// A pattern has to match the whole name, ignoring case: "CVS" leaves "cvs.zip" alone, "*.BAK"
// needs the dot, and "?" stands for exactly one character, so "T?MP" takes "temp" but not "tmp".
// Names with a leading dot, descript.ion and dir.bbs are passed over without any pattern.
TEST(TolvikAreaWalkTest, NamesPassedOverAndTheirOrder) {
  const std::vector<std::string> excludes = {"*.BAK", "CVS", "T?MP"};
  struct Case {
    const char* name;
    bool passed;
  } cases[] = {
      {".hidden", true},   {"descript.ion", true}, {"Descript.Ion", true},
      {"dir.bbs", true},   {"alt.bak", true},      {"cvs", true},
      {"temp", true},      {"tmp", false},         {"cvs.zip", false},
      {"a.zip", false},    {"bak", false},         {"descript.ion.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_passed_over(c.name, excludes), c.passed);
  }
  // Backslashes and control characters, \x7F among them, make a name unusable; blanks, slashes and
  // bytes from 0x80 up do not.
  for (const char* name : {"a\\b", "a\nb", "a\x7F", "\x01"}) EXPECT_FALSE(is_usable_name(name)) << name;
  for (const char* name : {"a b.zip", "gr\x81\xE1", "a/b"}) EXPECT_TRUE(is_usable_name(name)) << name;
  // Names compare as if in capitals, which puts "_" (0x5F) after "Z" (0x5A), and by unsigned
  // bytes, which puts \x81 last. Names equal but for case are ordered with the capital first;
  // without that, std::sort, which is not stable, could leave them either way round.
  std::vector<std::string> names = {"b", "B", "a.zip", "A.ZIP", "_x", "Z", "\x81", "ab"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return walk_name_before(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "a.zip", "ab", "B", "b", "Z", "_x", "\x81"}));
}

TEST(TolvikListFormatTest, EntryLines) {
  const std::string column(kListDescColumn, ' ');
  // At noon the printed date stays the same under a time zone offset of less than twelve hours
  // either way.
  const int64_t day = 1799409600;  // 08.01.2027 12:00 UTC
  // An entry has the name in 12 columns, the size right-aligned in 10, the date and then the
  // description, with one blank between them. A longer name takes a line of its own and the next
  // line starts with blanks in its place. Lines end without trailing blanks, so "+zweite  " loses
  // its two, and nothing follows the date when there is no description.
  struct Case {
    const char* what;
    ListedFile file;
    std::string lines;
  } cases[] = {
      {"no description", {"A.ZIP", 7, day, {}}, "A.ZIP                 7 08.01.2027\n"},
      {"a description that fits",
       {"B.ZIP", 1234567890, day, {"Passt in eine Zeile"}},
       "B.ZIP        1234567890 08.01.2027 Passt in eine Zeile\n"},
      {"broken at blanks, continuations on lines of their own",
       {"C.ZIP", 1, day,
        {"Ein kleiner Texteditor fuer die Konsole, mit deutscher Hilfe", "+zweite  "}},
       "C.ZIP                 1 08.01.2027 Ein kleiner Texteditor fuer die Konsole, mit\n" +
           column + "deutscher Hilfe\n" + column + "+zweite\n"},
      {"a word wider than the column",
       {"D.ZIP", 1, day, {std::string(50, 'w')}},
       "D.ZIP                 1 08.01.2027 " + std::string(kListDescWidth, 'w') + "\n" +
           column + std::string(50 - kListDescWidth, 'w') + "\n"},
      {"a long name on its own line",
       {"infozip-3.0.tar.gz", 12, day, {"Quelltext"}},
       "infozip-3.0.tar.gz\n                     12 08.01.2027 Quelltext\n"},
      {"a name wider than the line",
       {std::string(90, 'n'), 12, day, {}},
       std::string(kListWidth, 'n') + "\n                     12 08.01.2027\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string lines = list_entry(c.file);
    EXPECT_EQ(lines, c.lines);
    // Walks the lines one by one and checks their widths without the line end. The step past '\n'
    // relies on the entry ending with one.
    std::size_t at = 0;
    while (at < lines.size()) {
      std::size_t end = lines.find('\n', at);
      EXPECT_LE(end - at, kListWidth);
      at = end + 1;
    }
  }
  // The underline is as long as the title, here nine characters, and an empty line follows.
  EXPECT_EQ(list_header("Werkzeuge"), "Werkzeuge\n=========\n\n");
}

// The text is ten columns wide, and a size with more digits moves to the first unit that fits with
// its letter, rounded up: 10000000000 / 1024 is exactly 9765625, and one byte more gives 9765626K.
// For 2^62 even G would need ten digits and a letter, so it becomes 2^22 T, 4194304T.
TEST(TolvikListFormatTest, SizesThatDoNotFit) {
  struct Case {
    int64_t bytes;
    std::string text;
  } cases[] = {
      {0, "         0"},
      {9999999999, "9999999999"},
      {10000000000, "  9765625K"},
      {10000000001, "  9765626K"},
      {int64_t{1} << 62, "  4194304T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(list_size_text(c.bytes), c.text);
  }
}

}  // namespace
