// End-to-end runs of tolvik over areas indexed from their directories.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/index_records.h"
#include "harness.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kKeys =
    "HDMAININDEX idx\\main.idx\r\nHDMAINPATHINDEX idx\\path.idx\r\n"
    "HDMAINDESCINDEX idx\\desc.idx\r\n";

// The records of a set: "name|path_no", "path", and the descriptions.
struct Records {
  // Each path entry also carries the password and the access level behind bars, as in
  // "AREA\|GEHEIM|2", so one comparison covers all three.
  Lines main, path, desc;
};

// Decodes the three index files into comparable text. Each loop stops before an incomplete record,
// so stray bytes at the end of a file go unnoticed here.
Records read_records(const Scratch& s) {
  Records r;
  std::string main = s.read("idx/MAIN.IDX");
  std::string path = s.read("idx/PATH.IDX");
  std::string desc = s.read("idx/DESC.IDX");
  for (std::size_t at = 0; at + kMainRecordSize <= main.size(); at += kMainRecordSize) {
    MainIndexRecord m = decode_main_record(main.data() + at);
    r.main.push_back(m.name + "|" + std::to_string(m.path_no));
    // Description numbers count from 1. The entry has already been pushed, so the size is this
    // record's own number: the first record must hold 1.
    EXPECT_EQ(m.desc_no, static_cast<int32_t>(r.main.size()));
  }
  for (std::size_t at = 0; at + kPathRecordSize <= path.size(); at += kPathRecordSize) {
    PathIndexRecord p = decode_path_record(path.data() + at);
    r.path.push_back(p.path + "|" + p.password + "|" + std::to_string(p.access_level));
  }
  for (std::size_t at = 0; at + kDescRecordSize <= desc.size(); at += kDescRecordSize) {
    r.desc.push_back(decode_desc_record(desc.data() + at).text);
  }
  return r;
}

// An area with files in no name order, a link to a file and one to a
// directory, a FIFO, a hidden file, a file to exclude, a descript.ion with
// a quoted name, names that hold a backslash or a line end, and two levels
// of subdirectories.
void write_tree(const Scratch& s) {
  s.make_dir("idx");
  s.write("area/zulu.txt", "z");
  s.write("area/Alpha.zip", "a");
  s.write("area/mit blank.txt", "b");
  s.write("area/alt.bak", "x");
  s.write("area/.versteckt", "h");
  // On a POSIX file system the backslash is an ordinary character, so this is one file directly in
  // area, though read as a DOS path it would climb out of it.
  s.write("area/a\\..\\..\\weg.txt", "w");
  s.write("area/neue\nZeile", "n");
  // The entries differ from the files in case (ALPHA.ZIP for Alpha.zip), and the text from \x04 on
  // must not reach the index. The literal is split after \x04 because the e of "extra" would
  // otherwise be read as a further hex digit. The last line opens a quote that never closes and
  // names no file in the tree.
  s.write("area/DESCRIPT.ION",
          "\"mit blank.txt\" Ein Name mit Blank\r\n"
          "ALPHA.ZIP   Das Archiv\x04""extra\r\n"
          "\"offen.txt Ohne Ende\r\n");
  s.write("area/sub/inner.zip", "i");
  s.write("area/sub/deep/tief.zip", "t");
  s.write("area/Bsub/b.zip", "b");
  // A link target is resolved from the link's own directory, so both links lead to something real.
  // If they were followed, link.txt would turn up as an entry and linkdir would bring INNER.ZIP in
  // a second time.
  EXPECT_EQ(symlink("zulu.txt", s.path("area/link.txt").c_str()), 0);
  EXPECT_EQ(symlink("sub", s.path("area/linkdir").c_str()), 0);
  // Opening a FIFO for reading blocks until a writer comes, so a scan that opened it would hang
  // instead of merely listing too much.
  EXPECT_EQ(mkfifo(s.path("area/fifo").c_str(), 0644), 0);
}

// Names are expected in upper case and cut to 12 characters: "mit blank.txt" has 13 and becomes
// "MIT BLANK.TX". Subdirectories get path records of their own that take over password and level
// from the area. In the last case ?SUB needs exactly one character before SUB, so it drops Bsub
// but keeps sub, and deep below it becomes path 3.
TEST(TolvikDirectoryAreaE2E, OnlyRegularFilesInNameOrderToTheDepthGiven) {
  struct Case {
    const char* name;
    std::string keys;
    Records want;
  } cases[] = {
      {"no depth",
       "",
       {{"ALPHA.ZIP|1", "ALT.BAK|1", "MIT BLANK.TX|1", "ZULU.TXT|1"},
        {"AREA\\|GEHEIM|2"},
        {"Das Archiv", "", "Ein Name mit Blank", ""}}},
      {"one level, an exclude",
       "SCANDEPTH 1\r\nSCANEXCLUDE *.bak\r\n",
       {{"ALPHA.ZIP|1", "MIT BLANK.TX|1", "ZULU.TXT|1", "B.ZIP|2", "INNER.ZIP|3"},
        {"AREA\\|GEHEIM|2", "AREA\\BSUB\\|GEHEIM|2", "AREA\\SUB\\|GEHEIM|2"},
        {"Das Archiv", "Ein Name mit Blank", "", "", ""}}},
      {"two levels, a directory excluded",
       "SCANDEPTH 2\r\nSCANEXCLUDE ?SUB *.BA?\r\n",
       {{"ALPHA.ZIP|1", "MIT BLANK.TX|1", "ZULU.TXT|1", "INNER.ZIP|2", "TIEF.ZIP|3"},
        {"AREA\\|GEHEIM|2", "AREA\\SUB\\|GEHEIM|2", "AREA\\SUB\\DEEP\\|GEHEIM|2"},
        {"Das Archiv", "Ein Name mit Blank", "", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop variable is a reference into the array, so the pointer difference is the case's
    // index and gives each case a scratch name of its own.
    Scratch s(std::string("DirArea_") + std::to_string(&c - cases));
    write_tree(s);
    // The * in place of a list file makes this a directory area. Its K shows up as level 2 in the
    // path records, and the password comes back in upper case.
    s.write("tolvik.cfg", kKeys + c.keys + "HD K area * ! geheim\r\n");
    ProgramResult r = s.tolvik({"-H"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("AREA\\\n"), std::string::npos) << r.out;
    Records got = read_records(s);
    EXPECT_EQ(got.main, c.want.main);
    EXPECT_EQ(got.path, c.want.path);
    EXPECT_EQ(got.desc, c.want.desc);
    // Without a long-name index the name that does not fit is a finding.
    std::size_t area_line = 4;
    for (std::size_t at = c.keys.find('\n'); at != std::string::npos; at = c.keys.find('\n', at + 1)) {
      ++area_line;
    }
    EXPECT_NE(r.err.find("tolvik.cfg Zeile " + std::to_string(area_line) +
                         ": Name gekuerzt: AREA\\mit blank.txt\n"),
              std::string::npos)
        << r.err;
    // Names that would read as other paths or break a line are left out.
    EXPECT_NE(r.err.find(": Name mit Steuerzeichen oder \\, nicht indiziert: AREA\\a\\..\\..\\weg.txt\n"),
              std::string::npos)
        << r.err;
    // The line end in the name is shown as a blank, which keeps the finding on a single line.
    EXPECT_NE(r.err.find(": Name mit Steuerzeichen oder \\, nicht indiziert: AREA\\neue Zeile\n"),
              std::string::npos)
        << r.err;
  }
}

TEST(TolvikDirectoryAreaE2E, LongNamesAndDeepDirectoriesWithTheLongIndex) {
  // With "AREA\" in front and a backslash behind, this directory comes to 106 characters, which
  // the path index alone does not take.
  const std::string deep(100, 'd');
  for (bool long_index : {false, true}) {
    SCOPED_TRACE(long_index);
    Scratch s(long_index ? "DirAreaLong" : "DirAreaShort");
    s.make_dir("idx");
    s.write("area/infozip-3.0.tar.gz", "z");
    s.write("area/" + deep + "/in.zip", "i");
    s.write("tolvik.cfg", kKeys + (long_index ? "HDLONGINDEX idx\\long.idx\r\n" : "") +
                              "SCANDEPTH 1\r\nHD A area *\r\n");
    ProgramResult r = s.tolvik({"-H"});
    EXPECT_EQ(r.exit_code, 0);
    Records got = read_records(s);
    if (long_index) {
      // The main index still holds just the first 12 characters, "INFOZIP-3.0.". The full name and
      // the full directory are looked for in the long-name index, where names below the area keep
      // their case.
      EXPECT_EQ(got.main, (Lines{"INFOZIP-3.0.|1", "IN.ZIP|2"}));
      std::string index = s.read("idx/LONG.IDX");
      EXPECT_NE(index.find("infozip-3.0.tar.gz"), std::string::npos);
      EXPECT_NE(index.find("AREA\\" + deep + "\\"), std::string::npos);
      EXPECT_NE(r.err.find("Befunde: 0\n"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(got.main, (Lines{"INFOZIP-3.0.|1"}));
      // The directory that is too long leaves neither a path record nor its file in.zip. The empty
      // field between the bars is the missing password.
      EXPECT_EQ(got.path, (Lines{"AREA\\||1"}));
      EXPECT_NE(r.err.find("tolvik.cfg Zeile 5: Verzeichnis zu lang, nicht indiziert: AREA\\" +
                           deep + "\\\n"),
                std::string::npos)
          << r.err;
    }
  }
}

TEST(TolvikDirectoryAreaE2E, BoundsAndMissingDirectoriesAreFindings) {
  Scratch s;
  s.make_dir("idx");
  // The bound is inclusive, so this makes 10001 files, one more than an area may hold.
  for (int i = 0; i <= 10000; ++i) s.write("big/f" + std::to_string(i), "");
  s.write("tolvik.cfg", kKeys + "HD A big *\r\nHD A fehlt *\r\nHD A nichts\r\n");
  ProgramResult r = s.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_records(s).main.size(), 10000u);
  // The whole error output is compared, so no further finding may appear. The summary counts all
  // three areas, although two of them index nothing, and the exit code stays 0.
  EXPECT_EQ(r.err,
            "tolvik.cfg Zeile 4: mehr als 10000 Eintraege, der Rest ausgelassen: BIG\\\n"
            "tolvik.cfg Zeile 5: Verzeichnis fehlt: HD A fehlt *\n"
            "tolvik.cfg Zeile 6: keine Listendatei genannt: HD A nichts\n"
            "Bereiche: 3, Dateien indiziert: 10000, Befunde: 3\n");
}

// A base of a list-file area (header from tolvik.cfg, continuation lines,
// a long name, a missing file, a comment) and a directory area (header
// from its DIR.BBS, descriptions from its descript.ion, a subdirectory),
// files dated around 2027-01-10.
void write_base(const Scratch& s, const std::string& keys) {
  // The caller's keys go in before the areas. The title's trailing blank must be gone in the list,
  // and \x81 is the u umlaut of the DOS code page. The second area has no title here and takes the
  // first line of its DIR.BBS.
  s.write("tolvik.cfg",
          "ALLFILESLIST out\\alle.txt\r\nNEWFILESLIST out\\neu.txt\r\nNEWFILESDAYS 5\r\n" + keys +
              "SCANDEPTH 1\r\n"
              "AreaTitle  Werkzeuge f\x81r die Konsole \r\n"
              "HD A tools tools\\files.bbs\r\n"
              "CD A mirror *\r\n");
  s.make_dir("out");
  // A continuation belongs to the entry before it, so the ones after FEHLT.ZIP and PACKER.ZIP,
  // which have no file, must vanish with them. None of this counts as a finding in the list run.
  s.write("tools/files.bbs",
          "EDITOR.ZIP   Ein kleiner Texteditor f\x81r die Konsole, mit deutscher Hilfe und "
          "vielen Beispielen\r\n"
          "             +Version 2.1\r\n"
          "              | auch f\x81r DOS\r\n"
          "FEHLT.ZIP    Gibt es nicht\r\n"
          "             +nicht gelistet\r\n"
          "tools\\infozip-3.0.tar.gz Info-ZIP im Quelltext\r\n"
          "; ein Kommentar\r\n"
          "PACKER.ZIP\r\n"
          "             +folgt keinem Eintrag\r\n");
  s.write("tools/editor.zip", std::string(24244, 'e'));
  s.write("tools/infozip-3.0.tar.gz", std::string(1234567, 'z'));
  s.write("mirror/DIR.BBS", "Spiegel eines Servers\r\nweitere Zeile\r\n");
  s.write("mirror/descript.ion", "b.zip Zweites Archiv\r\n");
  s.write("mirror/a.zip", "aa");
  s.write("mirror/b.zip", "bbb");
  s.write("mirror/sub/c.zip", "cccc");
  // The times are set after the writes, since writing would reset them. Seen from 2027-01-10 with
  // NEWFILESDAYS 5, files of 8 January are two days old and new, while those of 1 January and 24
  // December are too old.
  s.set_mtime("tools/editor.zip", 1798804800);            // 2027-01-01 12:00
  s.set_mtime("tools/infozip-3.0.tar.gz", 1799409600);    // 2027-01-08 12:00
  s.set_mtime("mirror/a.zip", 1798113600);                // 2026-12-24 12:00
  s.set_mtime("mirror/b.zip", 1799409600);
  s.set_mtime("mirror/sub/c.zip", 1799409600);
}

// The strings keep the carriage return of the CRLF line ends. Sizes end in column 23, so the 18
// characters of infozip-3.0.tar.gz leave no room for seven digits and the name gets a line of its
// own. Wrapped and continued text starts after 35 blanks.
const Lines kAllFiles = {
    "Werkzeuge f\x81r die Konsole\r",
    "=========================\r",
    "\r",
    "editor.zip        24244 01.01.2027 Ein kleiner Texteditor f\x81r die Konsole, mit\r",
    "                                   deutscher Hilfe und vielen Beispielen\r",
    "                                   Version 2.1\r",
    "                                   auch f\x81r DOS\r",
    "infozip-3.0.tar.gz\r",
    "                1234567 08.01.2027 Info-ZIP im Quelltext\r",
    "\r",
    "Spiegel eines Servers\r",
    "=====================\r",
    "\r",
    "a.zip                 2 24.12.2026\r",
    "b.zip                 3 08.01.2027 Zweites Archiv\r",
    "\r",
    "Spiegel eines Servers \\ sub\r",
    "===========================\r",
    "\r",
    "c.zip                 4 08.01.2027\r",
};

const Lines kNewFiles = {
    "Werkzeuge f\x81r die Konsole\r",
    "=========================\r",
    "\r",
    "infozip-3.0.tar.gz\r",
    "                1234567 08.01.2027 Info-ZIP im Quelltext\r",
    "\r",
    "Spiegel eines Servers\r",
    "=====================\r",
    "\r",
    "b.zip                 3 08.01.2027 Zweites Archiv\r",
    "\r",
    "Spiegel eines Servers \\ sub\r",
    "===========================\r",
    "\r",
    "c.zip                 4 08.01.2027\r",
};

TEST(TolvikFileListsE2E, AllAndNewFilesLineByLine) {
  Scratch s;
  write_base(s, "");
  ProgramResult r = s.tolvik({"-L"}, "2027-01-10 12:00:00");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("TOOLS\\FILES.BBS\nMIRROR\\\n"), std::string::npos) << r.out;
  // The five files are editor, infozip, a, b and c, and the last two lists differ by editor.zip
  // and a.zip. The subdirectory has its own heading but does not count as an area.
  EXPECT_EQ(r.err, "Bereiche: 2, Dateien gelistet: 5, davon neu: 3, Befunde: 0\n");
  EXPECT_EQ(split_lines(s.read("out/ALLE.TXT")), kAllFiles);
  EXPECT_EQ(split_lines(s.read("out/NEU.TXT")), kNewFiles);
  // no temporary is left beside the lists
  EXPECT_EQ(s.list("out"), (Lines{"ALLE.TXT", "NEU.TXT"}));
  // The size includes the carriage return, so the visible text is at most 79 columns wide.
  for (const std::string& line : kAllFiles) EXPECT_LE(line.size(), 80u) << line;
}

TEST(TolvikFileListsE2E, Utf8ByKey) {
  Scratch s;
  write_base(s, "LISTUTF8\r\n");
  ProgramResult r = s.tolvik({"-L"}, "2027-01-10 12:00:00");
  EXPECT_EQ(r.exit_code, 0);
  Lines all = split_lines(s.read("out/ALLE.TXT"));
  // This must stop the test on a mismatch, because the lines below index into the list. Equal
  // counts also show that the two-byte characters do not change the wrapping.
  ASSERT_EQ(all.size(), kAllFiles.size());
  EXPECT_EQ(all[0], "Werkzeuge f\xC3\xBCr die Konsole\r");
  EXPECT_EQ(all[6], "                                   auch f\xC3\xBCr DOS\r");
  // A line of plain ASCII is the same in both encodings.
  EXPECT_EQ(all[8], kAllFiles[8]);
}

TEST(TolvikFileListsE2E, ErrorsLeaveTheOldLists) {
  struct Case {
    const char* name;
    std::string config;
    std::string out;
  } cases[] = {
      {"no list named", "HD A tools tools\\files.bbs\r\n",
       "Err: In tolvik.cfg ist keine Dateiliste genannt (ALLFILESLIST, NEWFILESLIST) !?!\n"},
      {"a list in a missing directory",
       "ALLFILESLIST out\\alle.txt\r\nNEWFILESLIST fehlt\\neu.txt\r\n",
       "Err: Ich kann die Datei FEHLT\\NEU.TXT nicht oeffnen !?!\n     Ist der Pfad angelegt ?\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s(std::string("ListErrors_") + std::to_string(&c - cases));
    // The old list is the witness: in the second case ALLE.TXT itself could be written, yet it
    // must stay untouched because the other list fails.
    s.write("out/ALLE.TXT", "alt");
    s.write("tolvik.cfg", c.config);
    ProgramResult r = s.tolvik({"-L"});
    EXPECT_EQ(r.exit_code, 1);
    // Compares only the end of the output, since other text may precede the message. The min keeps
    // the start from wrapping below zero when the output is shorter than the message, so the check
    // fails instead of substr throwing.
    EXPECT_EQ(r.out.substr(r.out.size() - std::min(r.out.size(), c.out.size())), c.out);
    EXPECT_EQ(s.read("out/ALLE.TXT"), "alt");
    EXPECT_EQ(s.list("out"), (Lines{"ALLE.TXT"}));
  }
}

}  // namespace
