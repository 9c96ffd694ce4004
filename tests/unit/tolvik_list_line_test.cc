// Tests of the list-file line parser: which lines give which index records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tolvik/list_line.h"

namespace {

// Feeds list-file pieces one by one to parse_list_piece and compares what comes back, rendered as
// short strings, with what is expected. The area, counters and file state are set up anew for each
// case, with one PieceRecords reused across its pieces, so numbers and the remembered directory
// carry from piece to piece but not from case to case. Three groups of expectations share this
// pattern: path, main and description records; long names and long directories; and single lines
// with the finding reported for them. Rendering to text makes a failed comparison show the whole
// record.
struct Case {
  const char* what;
  std::vector<std::string> pieces;  // one list file, as the reader gives it
  std::vector<std::string> records;
  // Counted from 1, so the default 13 starts the description at index 12 of the line, just behind
  // a plain name of full width 12.
  int32_t desc_column = 13;
};

// The area's own path record is number 1; records render as
// "P:path|password|level", "M:name|path_no|desc_no|on_cd" and "D:text".
std::vector<std::string> records_of(const Case& c) {
  ListArea area;
  // Password and level differ from an empty setup so that a "P:" record shows both were taken over
  // from the area.
  area.password = "PW";
  area.access_level = 2;
  area.path_no = 1;
  area.on_cd = 1;
  area.desc_column = c.desc_column;
  // Path number 1 is already the area's own, so the first new directory gets 2; descriptions start
  // from 0, so the first file gets 1.
  ListCounters counters{1, 0};
  ListFileState state;
  // One object serves all pieces, so each call has to set the has_ flags afresh; a flag left over
  // from the piece before would add its record a second time.
  PieceRecords out;
  std::vector<std::string> records;
  for (const std::string& piece : c.pieces) {
    parse_list_piece(piece, area, counters, state, out);
    // The path comes first because the main record after it refers to its number.
    if (out.has_path) {
      records.push_back("P:" + out.path.path + "|" + out.path.password + "|" +
                        std::to_string(out.path.access_level));
    }
    if (out.has_file) {
      records.push_back("M:" + out.main.name + "|" +
                        std::to_string(out.main.path_no) + "|" +
                        std::to_string(out.main.desc_no) + "|" +
                        std::to_string(out.main.on_cd));
      // Pushed for each file, even when the description is empty: a bare "D:" means an entry
      // without text, while no "D:" means no entry.
      records.push_back("D:" + std::string(out.desc));
    }
  }
  return records;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(records_of(c), c.records);
  }
}

TEST(TolvikListLineTest, PlainNamesAndTheDescriptionColumn) {
  // The column decides, not the blanks. "FOO.ZIP" and six blanks fill 13 columns, so the text from
  // column 13 on keeps one blank; with five blanks it keeps none. In "VERYLONGNAME.ZIP Text"
  // column 13 falls on the dot, hence ".ZIP Text". A single character at column 13 is dropped: the
  // X in "A.ZIP", seven blanks, "X" gives an empty description, while "YZ" in the same place is
  // kept whole.
  check({
      {"description in column 14 keeps the blank of column 13",
       {"FOO.ZIP      Ein Werkzeug\n"},
       {"M:FOO.ZIP|1|1|1", "D: Ein Werkzeug"}},
      {"description in column 13",
       {"FOO.ZIP     Ein Werkzeug\n"},
       {"M:FOO.ZIP|1|1|1", "D:Ein Werkzeug"}},
      {"name upper-cased with umlauts, description as written",
       {"m\x81ller.zip   Gro\xe1"
        "e Datei\n"},
       {"M:M\x9aLLER.ZIP|1|1|1",
        "D: Gro\xe1"
        "e Datei"}},
      {"leading tab and trailing blanks go, trailing tab stays",
       {"\tA.ZIP        Text\t  \n"},
       {"M:A.ZIP|1|1|1", "D: Text\t"}},
      {"a name longer than 12 is cut, the column counts on the line",
       {"VERYLONGNAME.ZIP Text\n"},
       {"M:VERYLONGNAME|1|1|1", "D:.ZIP Text"}},
      {"a tab does not separate",
       {"FOO.ZIP\tEin Werkzeug\n"},
       {"M:FOO.ZIP\tEIN|1|1|1", "D:Werkzeug"}},
      {"a line of 13 characters has no description, of 14 its last two",
       {"A.ZIP       X\n", "B.ZIP       YZ\n"},
       {"M:A.ZIP|1|1|1", "D:", "M:B.ZIP|1|2|1", "D:YZ"}},
      {"DESCBEGIN 1 takes the whole line",
       {"A.ZIP Text\n"},
       {"M:A.ZIP|1|1|1", "D:A.ZIP Text"},
       1},
      {"a column past the line gives no description",
       {"A.ZIP Text\n"},
       {"M:A.ZIP|1|1|1", "D:"},
       40},
      {"last line without line end",
       {"A.ZIP        Eins\n", "LAST.ZIP     Zwei"},
       {"M:A.ZIP|1|1|1", "D: Eins", "M:LAST.ZIP|1|2|1", "D: Zwei"}},
  });
}

TEST(TolvikListLineTest, SkippedLines) {
  // These cases show only that no record comes out, not why; the finding for a name alone is
  // checked in FindingsAndUnixLists.
  check({
      {"two leading blanks: a continuation", {"  weiter im Text\n"}, {}},
      {"blank and tab lead", {" \tA.ZIP Text\n"}, {}},
      {"empty line and bare line end", {"", "\n", "\r\n"}, {}},
      {"a name without description", {"README.TXT\n", "README.TXT   \n"}, {}},
      {"single blank or tab before + or ;",
       {" +mehr Text\n", " ;Kommentar x\n", "\t+ x\n", " +", ";"},
       {}},
      {"the 2D EB mark", {"\x2D\xEB Bereich Werkzeuge\n"}, {}},
  });
}

// A head is skipped only as a whole: these lines are entries.
TEST(TolvikListLineTest, HeadsThatAreNotSkipped) {
  // The descriptions look clipped because the column still holds. "+ plus.zip " takes 11
  // characters and the T the twelfth, so "ext" is left; ";Kommentar m" takes 12, leaving "it
  // Blank". The dash line has 13 characters, so its last dash is dropped. A single leading blank
  // goes before columns are counted, otherwise " A.ZIP" would keep two blanks before its text.
  check({
      {"+ directly followed by more text",
       {"+ plus.zip Text\n"},
       {"M:+|1|1|1", "D:ext"}},
      {"; directly followed by more text",
       {";Kommentar mit Blank\n"},
       {"M:;KOMMENTAR|1|1|1", "D:it Blank"}},
      {"single blank before a name",
       {" A.ZIP        Text\n"},
       {"M:A.ZIP|1|1|1", "D: Text"}},
      {"a dash line", {"-- Trenner --\n"}, {"M:--|1|1|1", "D:"}},
  });
}

TEST(TolvikListLineTest, NamesWithDirectories) {
  check({
      {"files of one directory share its path record",
       {"\\util\\a.zip Erstes\n", "\\UTIL\\B.ZIP   Zweites  \n",
        "\\DOC\\C.TXT Drittes\n"},
       {"P:\\UTIL\\|PW|2", "M:A.ZIP|2|1|1", "D:Erstes", "M:B.ZIP|2|2|1",
        "D:Zweites", "P:\\DOC\\|PW|2", "M:C.TXT|3|3|1", "D:Drittes"}},
      {"a directory met again gets a new record",
       {"\\UTIL\\A.ZIP x\n", "\\DOC\\C.TXT y\n", "\\UTIL\\D.ZIP z\n"},
       {"P:\\UTIL\\|PW|2", "M:A.ZIP|2|1|1", "D:x", "P:\\DOC\\|PW|2",
        "M:C.TXT|3|2|1", "D:y", "P:\\UTIL\\|PW|2", "M:D.ZIP|4|3|1", "D:z"}},
      {"a plain name between keeps the remembered directory",
       {"\\UTIL\\A.ZIP x\n", "PLAIN.ZIP    y\n", "\\UTIL\\B.ZIP z\n"},
       {"P:\\UTIL\\|PW|2", "M:A.ZIP|2|1|1", "D:x", "M:PLAIN.ZIP|1|2|1", "D: y",
        "M:B.ZIP|2|3|1", "D:z"}},
      {"drive letter, slashes and the last separator as written",
       {"D:\\UTIL\\TOOLS.ZIP Werkzeug\n", "/pub/x/readme.txt Text\n",
        "\\A/B\\C.ZIP Mix\n"},
       {"P:D:\\UTIL\\|PW|2", "M:TOOLS.ZIP|2|1|1", "D:Werkzeug",
        "P:/PUB/X/|PW|2", "M:README.TXT|3|2|1", "D:Text", "P:\\A/B\\|PW|2",
        "M:C.ZIP|4|3|1", "D:Mix"}},
      {"name after the directory cut to 13, description trimmed",
       {"\\U\\VERYLONGNAME.ZIP  \t Text\t\n"},
       {"P:\\U\\|PW|2", "M:VERYLONGNAME.|2|1|1", "D:Text\t"}},
      {"a directory with nothing after it",
       {"\\UTIL\\ Text\n"},
       {"P:\\UTIL\\|PW|2", "M:|2|1|1", "D:Text"}},
  });
}

// Every byte of a name is upper-cased by the same rule, wherever it stands
// in the name: a to z, and the umlauts 84, 94 and 81; every other byte as
// it is. Each name puts the byte eight times at its head and between
// letters at its end.
TEST(TolvikListLineTest, EveryByteOfANameUpperCasedByTheRule) {
  // The expected name comes from this rule written out here, so the test does not lean on the
  // parser's own upper-casing.
  auto upper = [](unsigned char c) -> char {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c == 0x84) return '\x8E';
    if (c == 0x94) return '\x99';
    if (c == 0x81) return '\x9A';
    return static_cast<char>(c);
  };
  // Starts above the blank 0x20, which would end the name. The counter is an int because an
  // unsigned char could never exceed 0xFF and the loop would not end.
  for (int byte = 0x21; byte <= 0xFF; ++byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == '\\' || c == '/') continue;  // separators: a directory
    SCOPED_TRACE(byte);
    std::string byte_text(1, static_cast<char>(c));
    // Eight bytes, "a", the byte and "z" make 11, within the width of 12. With the blank that
    // fills 12 columns, so "Text" starts exactly at column 13.
    std::string name = std::string(8, static_cast<char>(c)) + "a" + byte_text + "z";
    std::string want = std::string(8, upper(c)) + "A" + std::string(1, upper(c)) + "Z";
    check({{"", {name + " Text\n"}, {"M:" + want + "|1|1|1", "D:Text"}}});
  }
}

// A separator makes a directory entry wherever it stands in the name.
TEST(TolvikListLineTest, SeparatorsAnywhereInTheName) {
  // Counted from 0, the separators stand at 3, 10, 8 and 16. The last one ends the name, which
  // leaves an empty file name but still gives a record.
  check({
      {"in the first eight",
       {"abc\\defghij.zip x\n"},
       {"P:ABC\\|PW|2", "M:DEFGHIJ.ZIP|2|1|1", "D:x"}},
      {"in the next eight",
       {"abcdefghij/k.zip x\n"},
       {"P:ABCDEFGHIJ/|PW|2", "M:K.ZIP|2|1|1", "D:x"}},
      {"in the last bytes",
       {"abcdefgh\\x y\n"},
       {"P:ABCDEFGH\\|PW|2", "M:X|2|1|1", "D:y"}},
      {"the last byte",
       {"abcdefghijklmnop\\ z\n"},
       {"P:ABCDEFGHIJKLMNOP\\|PW|2", "M:|2|1|1", "D:z"}},
  });
}

// Only the first 269 characters of a piece count; a line longer than a
// piece arrives as several pieces, each taken as a line.
TEST(TolvikListLineTest, LongLines) {
  // Grows in steps of five to exactly 1100 characters, so that the line is longer than one piece.
  std::string words;
  while (words.size() < 1100) words += "Wort ";
  std::string plain = "A.ZIP        " + words;
  std::string named = "\\U\\BB.ZIP " + words;
  // The second piece begins with a word and ends in "Wort \n".
  ASSERT_EQ(plain.substr(kMaxListPiece, 5), "Wort ");
  std::string second = plain.substr(kMaxListPiece) + "\n";
  // Drops the blank and the line end, as the parser is expected to trim them. The second piece
  // then reads as a line of its own: name "WORT", description from its own column 13.
  std::string second_trimmed = second.substr(0, second.size() - 2);
  check({
      {"plain name",
       {plain + "\n"},
       {"M:A.ZIP|1|1|1", "D:" + plain.substr(12, kMaxListLine - 12)}},
      {"name with a directory",
       {named + "\n"},
       {"P:\\U\\|PW|2", "M:BB.ZIP|2|1|1",
        "D:" + named.substr(10, kMaxListLine - 10)}},
      {"a line over one piece",
       {plain.substr(0, kMaxListPiece), second},
       {"M:A.ZIP|1|1|1", "D:" + plain.substr(12, kMaxListLine - 12),
        "M:WORT|1|2|1", "D:" + second_trimmed.substr(12)}},
  });
}

}  // namespace

namespace {

// With long names, the entries a list file gives beside its records:
// "L:number|name" and "Q:number|directory".
std::vector<std::string> long_entries_of(const std::vector<std::string>& pieces,
                                         bool long_names) {
  ListArea area;
  area.path_no = 1;
  area.long_names = long_names;
  ListCounters counters{1, 0};
  ListFileState state;
  PieceRecords out;
  std::vector<std::string> entries;
  for (const std::string& piece : pieces) {
    parse_list_piece(piece, area, counters, state, out);
    if (out.has_long_path) {
      // The directory is keyed by the path number of the file record from the same piece, the long
      // name below by its description number.
      entries.push_back("Q:" + std::to_string(out.main.path_no) + "|" + out.long_path);
    }
    if (out.has_long_name) {
      entries.push_back("L:" + std::to_string(out.main.desc_no) + "|" + out.long_name);
    }
  }
  return entries;
}

TEST(TolvikListLineTest, LongNamesAndDirectoriesAsWritten) {
  const std::string deep = "\\Tief\\" + std::string(100, 'v') + "\\";
  const std::vector<std::string> pieces = {
      "FOO.ZIP      Kurz\n",
      "infozip-3.0.tar.gz Lang\n",
      "a.b.c        Zwei Punkte\n",
      "\\Sub\\binkd-1.1a-115.src.tar.gz Mit Verzeichnis\n",
      deep + "X.ZIP Tief\n",
      deep + "Gr\x94\xe1" "er.Name.txt Umlaut\n",
      "  infozip-weiter.tar.gz keine Zeile\n",
      "NurEinName.tar.gz\n",
  };
  EXPECT_EQ(long_entries_of(pieces, true),
            (std::vector<std::string>{"L:2|infozip-3.0.tar.gz", "L:3|a.b.c",
                                      "L:4|binkd-1.1a-115.src.tar.gz", "Q:3|" + deep,
                                      "L:6|Gr\x94\xe1" "er.Name.txt"}));
  EXPECT_TRUE(long_entries_of(pieces, false).empty());
}

}  // namespace

namespace {

// One piece read as a classic list or as a Unix one: the entry it gives
// ("NAME|DESC", empty for none) and what is reported of it.
struct FindingCase {
  const char* what;
  std::string piece;
  bool unix_lists;
  bool long_names;
  std::string entry;
  ListFinding finding;
};

TEST(TolvikListLineTest, FindingsAndUnixLists) {
  // A tab in the name is reported ahead of a cut: "LONGERNAME", a tab and "Ein" make 14
  // characters, cut to 12, yet the finding is kTabInName. A cut counts as a finding only when the
  // full name is lost, so with long_names on the same line gives kNone. In a classic list a name
  // alone is no entry; in a Unix list it is one with an empty description.
  const FindingCase cases[] = {
      {"a good line", "FOO.ZIP      Text\r\n", false, false, "FOO.ZIP| Text", ListFinding::kNone},
      {"a blank line is no finding", " \r\n", false, false, "", ListFinding::kNone},
      {"a name alone", "README\r\n", false, false, "", ListFinding::kNoBlank},
      {"a tab and no blank", "FOO.ZIP\tText\n", false, false, "", ListFinding::kNoBlank},
      {"a tab before a blank", "FOO.ZIP\tEin Text\n", false, false, "FOO.ZIP\tEIN|Text",
       ListFinding::kTabInName},
      {"a tab in a name cut to its width", "LONGERNAME\tEin Text\n", false, false,
       "LONGERNAME\tE|in Text", ListFinding::kTabInName},
      {"a plain name cut", "VERYLONGNAME.ZIP Text\n", false, false, "VERYLONGNAME|.ZIP Text",
       ListFinding::kNameCut},
      {"a name of 12 is whole", "ABCDEFGH.ZIP Text\n", false, false, "ABCDEFGH.ZIP| Text",
       ListFinding::kNone},
      {"a name after a directory cut", "\\D\\ABCDEFGHIJ.ZIP Text\n", false, false,
       "ABCDEFGHIJ.ZI|Text", ListFinding::kNameCut},
      {"a cut name that the long-name index keeps", "VERYLONGNAME.ZIP Text\n", false, true,
       "VERYLONGNAME|Text", ListFinding::kNone},
      {"Unix: a tab separates, what follows is the description", "foo.zip\t\tEin Text \r\n",
       true, false, "FOO.ZIP|Ein Text", ListFinding::kNone},
      {"Unix: a blank keeps the column", "FOO.ZIP      Text\n", true, false, "FOO.ZIP| Text",
       ListFinding::kNone},
      {"Unix: a name alone has an empty description", "VERYLONGNAME.ZIP\n", true, true,
       "VERYLONGNAME|", ListFinding::kNone},
      {"Unix: a tab after a directory entry", "\\D\\A.ZIP\tText\n", true, false, "A.ZIP|Text",
       ListFinding::kNone},
      {"Unix: a name alone is still cut", "VERYLONGNAME.ZIP\n", true, false, "VERYLONGNAME|",
       ListFinding::kNameCut},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.what);
    ListArea area;
    area.path_no = 1;
    area.unix_lists = c.unix_lists;
    area.long_names = c.long_names;
    ListCounters counters{1, 0};
    ListFileState state;
    PieceRecords out;
    parse_list_piece(c.piece, area, counters, state, out);
    // An entry with an empty description still renders as "NAME|", so it cannot be mistaken for no
    // entry at all.
    std::string entry = out.has_file ? out.main.name + "|" + std::string(out.desc) : "";
    EXPECT_EQ(entry, c.entry);
    EXPECT_EQ(out.finding, c.finding);
  }
}

}  // namespace

namespace {

// One piece with and without a long-name index: the entry it gives
// ("NAME|DESC", empty for none), its long name ("" for none) and what is
// reported of it.
struct EntryCase {
  const char* what;
  std::string piece;
  bool long_names;
  bool unix_lists;
  std::string entry;
  std::string long_name;
  // Defaults to no finding, so a case names one only where it expects it; check_entries compares
  // it either way.
  ListFinding finding = ListFinding::kNone;
};

void check_entries(const std::vector<EntryCase>& cases) {
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.what);
    ListArea area;
    area.path_no = 1;
    area.long_names = c.long_names;
    area.unix_lists = c.unix_lists;
    ListCounters counters{1, 0};
    ListFileState state;
    PieceRecords out;
    parse_list_piece(c.piece, area, counters, state, out);
    std::string entry = out.has_file ? out.main.name + "|" + std::string(out.desc) : "";
    EXPECT_EQ(entry, c.entry);
    // The long name is read only under its flag; without it the text in the record means nothing.
    EXPECT_EQ(out.has_long_name ? out.long_name : "", c.long_name);
    EXPECT_EQ(out.finding, c.finding);
  }
}

// A name the long-name index keeps has its description after it; every
// other entry, and every entry without the index, keeps the column.
TEST(TolvikListLineTest, DescriptionAfterALongName) {
  // The name has 25 characters. Without the index, column 13 falls inside it and the description
  // begins with "7-4_amd64.deb"; with the index, the rest of the name is kept elsewhere and the
  // description starts at the first text after it. For "a.b.c" the difference is one blank: the
  // column would give " Zwei Punkte".
  const std::string deb = "crashmail_1.7-4_amd64.deb  crashmail Debian package\n";
  check_entries({
      {"a long name, the index kept", deb, true, false,
       "CRASHMAIL_1.|crashmail Debian package", "crashmail_1.7-4_amd64.deb"},
      {"a long name, no index", deb, false, false,
       "CRASHMAIL_1.|7-4_amd64.deb  crashmail Debian package", "", ListFinding::kNameCut},
      {"an 8.3 name keeps the column", "FOO.ZIP      Kurz\n", true, false, "FOO.ZIP| Kurz", ""},
      {"a name of 12 without an 8.3 form", "a.b.c        Zwei Punkte\n", true, false,
       "A.B.C|Zwei Punkte", "a.b.c"},
      {"a short long name, one blank", "VeryLongName X\n", true, false, "VERYLONGNAME|X",
       "VeryLongName"},
      {"the blanks and tabs after it go, a trailing tab stays",
       "infozip-3.0.tar.gz \t  Info-ZIP\t\n", true, false, "INFOZIP-3.0.|Info-ZIP\t",
       "infozip-3.0.tar.gz"},
      {"Unix lists: after the tab", "infozip-3.0.tar.gz\tInfo-ZIP\n", true, true,
       "INFOZIP-3.0.|Info-ZIP", "infozip-3.0.tar.gz"},
      {"Unix lists: a long name alone", "infozip-3.0.tar.gz\n", true, true, "INFOZIP-3.0.|",
       "infozip-3.0.tar.gz"},
      {"after a directory as before", "\\D\\infozip-3.0.tar.gz   Info\n", true, false,
       "INFOZIP-3.0.T|Info", "infozip-3.0.tar.gz"},
  });
}

// A name in double quotes is taken whole; a quote that does not close
// before a blank leaves the line as it reads without quotes.
TEST(TolvikListLineTest, QuotedNames) {
  // After a properly quoted name the description follows the closing quote, with or without the
  // index, and the column plays no part. A closing quote counts only if a blank, a tab or the line
  // end comes next. Otherwise the quotes are ordinary characters and the column is back: "my
  // file.lha with its opening quote fills 12 columns, so the description is " Text" and the name
  // ends at the first blank. Empty quotes are read the same way, and that line is too short to
  // reach column 13.
  check_entries({
      {"blanks in the name, the index kept", "\"my file.lha\"  Meine Datei\n", true, false,
       "MY FILE.LHA|Meine Datei", "my file.lha"},
      {"no index: the name as it fits", "\"my file.lha\"  Meine Datei\n", false, false,
       "MY FILE.LHA|Meine Datei", ""},
      {"no index: a longer one is cut", "\"a long name.tar.gz\" Text\n", false, false,
       "A LONG NAME.|Text", "", ListFinding::kNameCut},
      {"an 8.3 name in quotes", "\"foo.zip\" Text\n", true, false, "FOO.ZIP|Text", ""},
      {"a tab in the quotes is meant", "\"a\tb.txt\" Text\n", false, false, "A\tB.TXT|Text", ""},
      {"a tab after the quotes separates", "\"my file.lha\"\tText\n", true, false,
       "MY FILE.LHA|Text", "my file.lha"},
      {"with a directory", "\"\\Sub Dir\\my file.lha\" Text\n", true, false,
       "MY FILE.LHA|Text", "my file.lha"},
      {"alone in a classic list", "\"my file.lha\"\n", true, false, "", "",
       ListFinding::kNoBlank},
      {"alone in a Unix list", "\"my file.lha\"\n", true, true, "MY FILE.LHA|", "my file.lha"},
      {"a quote left open", "\"my file.lha Text\n", true, false, "\"MY| Text", ""},
      {"more after the closing quote", "\"my\"file.lha Text\n", true, false,
       "\"MY\"FILE.LHA| Text", ""},
      {"empty quotes", "\"\" Text\n", true, false, "\"\"|", ""},
  });
  // The directory in the quotes gives the path record, blanks and all.
  check({{"a quoted name with a directory",
          {"\"\\Sub Dir\\a b.zip\" Eins\n", "\"\\Sub Dir\\c.zip\" Zwei\n"},
          {"P:\\SUB DIR\\|PW|2", "M:A B.ZIP|2|1|1", "D:Eins", "M:C.ZIP|2|2|1", "D:Zwei"}}});
}

}  // namespace
