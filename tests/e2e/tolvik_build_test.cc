// End-to-end runs of tolvik: index sets, console, exit codes and file errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/index_records.h"
#include "harness.h"

namespace {

std::string banner() {
  std::string title = std::string(" Tolvik V0.99g") + VARNEK_TARGET_TAG;
  title.resize(79, ' ');
  return "\x1b[2J\x1b[44m" + title + "\x1b[40m\n" + std::string(79, '\xC4') +
         "\n";
}

const std::string kUsage =
    "\n\nAufruf z.B.: tolvik -H (Erstellt die HD-Indexdateien)"
    "\n\nAufruf z.B.: tolvik -C (Erstellt die CD-Indexdateien)\n\n\n";

std::string cannot_open(const std::string& name) {
  return "Err: Ich kann die Datei " + name + " nicht oeffnen !?!\n";
}

const std::string kHdKeys =
    "HDMAININDEX idx\\main.idx\r\n"
    "HDMAINPATHINDEX idx\\path.idx\r\n"
    "HDMAINDESCINDEX idx\\desc.idx\r\n";

// Every record of one file, cut into whole records; a rest fails the test.
std::vector<std::string> records_in(const std::string& bytes,
                                    std::size_t size) {
  EXPECT_EQ(bytes.size() % size, 0u) << "partial record";
  std::vector<std::string> records;
  for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
    records.push_back(bytes.substr(at, size));
  }
  return records;
}

// The three files of a set rendered as in the unit tests:
// "path|password|level", "name|path_no|desc_no|on_cd", "text".
struct IndexSet {
  std::vector<std::string> main_raw, path_raw, desc_raw;
  std::vector<std::string> main, path, desc;
};

IndexSet read_set(const Scratch& s, const std::string& dir) {
  IndexSet set;
  set.main_raw = records_in(s.read(dir + "/MAIN.IDX"), kMainRecordSize);
  set.path_raw = records_in(s.read(dir + "/PATH.IDX"), kPathRecordSize);
  set.desc_raw = records_in(s.read(dir + "/DESC.IDX"), kDescRecordSize);
  for (const std::string& raw : set.main_raw) {
    MainIndexRecord r = decode_main_record(raw.data());
    set.main.push_back(r.name + "|" + std::to_string(r.path_no) + "|" +
                       std::to_string(r.desc_no) + "|" +
                       std::to_string(r.on_cd));
  }
  for (const std::string& raw : set.path_raw) {
    PathIndexRecord r = decode_path_record(raw.data());
    set.path.push_back(r.path + "|" + r.password + "|" +
                       std::to_string(r.access_level));
  }
  for (const std::string& raw : set.desc_raw) {
    set.desc.push_back(decode_desc_record(raw.data()).text);
  }
  return set;
}

TEST(TolvikBuildE2E, UsageForEveryOtherCommandLine) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"-X"}, {"-H", "-C"}, {"H"}, {"-HD"}};
  for (const auto& args : command_lines) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    Scratch s;
    s.write("tolvik.cfg", kHdKeys);
    s.make_dir("idx");
    ProgramResult r = s.tolvik(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner() + kUsage);
    EXPECT_TRUE(s.list("idx").empty());
  }
}

TEST(TolvikBuildE2E, HardDiskSet) {
  Scratch s;
  s.make_dir("idx");
  s.write("tolvik.cfg",
          "; tolvik.cfg der Tests\r\n"
          "\r\n"
          "  descbegin 13\r\n"
          "HDMAININDEX idx\\old.idx\r\n" +
              kHdKeys +
              "CDMAININDEX idx\\cd.idx\r\n"
              "CD A cd cd\\files.bbs\r\n"
              "hd a files\\util files\\util\\files.bbs ! Geheim\r\n"
              "HD K files\\doc files\\doc\\missing.bbs\r\n"
              "HD P files\\nolist\r\n"
              ";HD A files\\doc files\\doc\\files.bbs\r\n"
              "\tHD X files\\doc\\ files\\doc\\files.bbs");
  s.write("files/util/files.bbs",
          "FOO.ZIP      Ein Werkzeug\r\n"
          "  weiter im Text\r\n"
          "\\util\\a.zip Erstes\r\n"
          "\\UTIL\\B.ZIP Zweites\r\n"
          "\\DOC\\C.TXT Drittes\r\n"
          "VERYLONGNAME.ZIP Langer Name\r\n"
          "README\r\n"
          "LAST.ZIP     Letzte Zeile");
  s.write("files/doc/files.bbs",
          "X.ZIP        Doku\r\n\x1a"
          "Y.ZIP        nach Ctrl-Z\r\n");

  ProgramResult r = s.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "FILES\\UTIL\\FILES.BBS\n" +
                       "FILES\\DOC\\MISSING.BBS ???????\n" +
                       "FILES\\DOC\\FILES.BBS\n");
  EXPECT_EQ(r.err,
            "FILES\\UTIL\\FILES.BBS Zeile 6: Name gekuerzt: VERYLONGNAME.ZIP Langer Name\n"
            "FILES\\UTIL\\FILES.BBS Zeile 7: kein Leerzeichen nach dem Namen, nicht indiziert: "
            "README\n"
            "tolvik.cfg Zeile 11: Listendatei fehlt: HD K files\\doc files\\doc\\missing.bbs\n"
            "tolvik.cfg Zeile 12: keine Listendatei genannt: HD P files\\nolist\n"
            "Bereiche: 4, Dateien indiziert: 7, Befunde: 4\n");
  EXPECT_EQ(s.list("idx"),
            (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));

  IndexSet set = read_set(s, "idx");
  EXPECT_EQ(set.path,
            (std::vector<std::string>{"FILES\\UTIL\\|GEHEIM|1",
                                      "\\UTIL\\|GEHEIM|1", "\\DOC\\|GEHEIM|1",
                                      "FILES\\DOC\\||2", "FILES\\DOC\\||3"}));
  EXPECT_EQ(set.main,
            (std::vector<std::string>{
                "FOO.ZIP|1|1|0", "A.ZIP|2|2|0", "B.ZIP|2|3|0", "C.TXT|3|4|0",
                "VERYLONGNAME|1|5|0", "LAST.ZIP|1|6|0", "X.ZIP|5|7|0"}));
  EXPECT_EQ(set.desc, (std::vector<std::string>{
                          " Ein Werkzeug", "Erstes", "Zweites", "Drittes",
                          ".ZIP Langer Name", " Letzte Zeile", " Doku"}));
  // One record buffer per kind: the bytes after each terminator are those
  // of the record before, also across areas.
  EXPECT_EQ(set.main_raw[1].substr(0, 16),
            std::string("A.ZIP\0P\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(set.main_raw[1].substr(26, 2), std::string(2, '\0'));
  EXPECT_EQ(set.path_raw[3].substr(100, 7), std::string("\0EHEIM\0", 7));
  EXPECT_EQ(set.desc_raw[2].substr(0, 8), std::string("Zweites\0", 8));
  EXPECT_EQ(set.desc_raw[3].substr(0, 8), std::string("Drittes\0", 8));
  EXPECT_EQ(set.desc_raw[1].substr(0, 14), std::string("Erstes\0rkzeug\0", 14));
}

TEST(TolvikBuildE2E, CdSetWithLowerCaseOption) {
  Scratch s;
  s.make_dir("cdidx");
  s.write("tolvik.cfg",
          "CDMAININDEX cdidx\\main.idx\n"
          "CDMAINPATHINDEX cdidx\\path.idx\n"
          "CDMAINDESCINDEX cdidx\\desc.idx\n"
          "HDMAININDEX hd.idx\n"
          "DESCBEGIN 0\n"
          "HD A files files\\files.bbs\n"
          "CD A e:\\cd\\ list.bbs\n");
  s.write("list.bbs", "one.zip text\n/pub/two.zip Zwei\n");
  ProgramResult r = s.tolvik({"-c"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "LIST.BBS\n");
  EXPECT_FALSE(s.exists("HD.IDX"));
  IndexSet set = read_set(s, "cdidx");
  EXPECT_EQ(set.path, (std::vector<std::string>{"E:\\CD\\||1", "/PUB/||1"}));
  EXPECT_EQ(set.main,
            (std::vector<std::string>{"ONE.ZIP|1|1|1", "TWO.ZIP|2|2|1"}));
  // DESCBEGIN 0 counts as column 1: the whole line.
  EXPECT_EQ(set.desc, (std::vector<std::string>{"one.zip text", "Zwei"}));
}

TEST(TolvikBuildE2E, NoAreaLinesGiveEmptyFiles) {
  Scratch s;
  s.make_dir("idx");
  s.write("idx/MAIN.IDX", std::string(56, 'x'));  // an old set is emptied
  s.write("tolvik.cfg", kHdKeys + "CD A cd cd\\files.bbs\r\n");
  ProgramResult r = s.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner());
  for (const char* name : {"idx/MAIN.IDX", "idx/PATH.IDX", "idx/DESC.IDX"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(s.exists(name));
    EXPECT_EQ(s.read(name), "");
  }
}

// The set an earlier run left: three files whose bytes must survive a
// build that fails.
const std::vector<std::pair<std::string, std::string>> kOldSet = {
    {"DESC.IDX", "alte Beschreibungen"}, {"MAIN.IDX", "alter Hauptindex"},
    {"PATH.IDX", "alte Pfade"}};

void write_old_set(const Scratch& s) {
  for (const auto& [name, bytes] : kOldSet) s.write("idx/" + name, bytes);
}

// idx holds the old set, byte for byte, and nothing else (no temporary).
void expect_old_set(const Scratch& s) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : kOldSet) {
    names.push_back(name);
    EXPECT_EQ(s.read("idx/" + name), bytes) << name;
  }
  EXPECT_EQ(s.list("idx"), names);
}

// A file error ends the run before anything of the new set is in place:
// the old set stays as it was and no temporary is left.
TEST(TolvikBuildE2E, FileErrors) {
  struct Case {
    const char* what;
    std::string config;  // no tolvik.cfg when empty
    std::string out;
  } cases[] = {
      {"tolvik.cfg missing", "", banner() + cannot_open("tolvik.cfg")},
      {"path index in a directory that does not exist",
       "HDMAININDEX idx\\main.idx\nHDMAINPATHINDEX nodir\\path.idx\n"
       "HDMAINDESCINDEX idx\\desc.idx\nHD A files files\\files.bbs\n",
       banner() + cannot_open("NODIR\\PATH.IDX") +
           "     Ist der Pfad angelegt ?\n\n"},
      {"description index key missing",
       "HDMAININDEX idx\\main.idx\nHDMAINPATHINDEX idx\\path.idx\n",
       banner() + cannot_open("") + "     Ist der Pfad angelegt ?\n\n"},
      {"description index that is a device",
       "HDMAININDEX idx\\main.idx\nHDMAINPATHINDEX idx\\path.idx\n"
       "HDMAINDESCINDEX /dev/full\nHD A files files\\files.bbs\n",
       banner() + cannot_open("/DEV/FULL") + "     Ist der Pfad angelegt ?\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    write_old_set(s);
    s.write("files/files.bbs", "A.ZIP Text\n");
    if (!c.config.empty()) s.write("tolvik.cfg", c.config);
    ProgramResult r = s.tolvik({"-H"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    expect_old_set(s);
  }
}

// Records are written in blocks; a write that fails (the disk full, here a
// file size limit) ends the run with exit code 1 once the set is closed,
// and the old set stays in place, byte for byte.
TEST(TolvikBuildE2E, WriteErrorOnAFullDisk) {
  Scratch s;
  write_old_set(s);
  s.write("tolvik.cfg",
          "HDMAININDEX idx\\main.idx\nHDMAINPATHINDEX idx\\path.idx\n"
          "HDMAINDESCINDEX idx\\desc.idx\nHD A files files\\files.bbs\n");
  std::string list;
  for (int entry = 0; entry < 200; ++entry) {
    list += "F" + std::to_string(entry) + ".ZIP     Text\n";
  }
  s.write("files/files.bbs", list);
  // 16 blocks of 512 bytes: the description index (54,000 bytes) does not fit.
  ProgramResult r = s.run("/bin/sh", {"-c", "ulimit -f 16 && exec " + tolvik_path() + " -H"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, banner() + "FILES\\FILES.BBS\n");
  EXPECT_EQ(r.err, "\nDatei IDX\\DESC.IDX kann nicht geschrieben werden\n\n");
  expect_old_set(s);
}

// An entry the list gives, in order; dir is empty for the area's own.
struct Entry {
  int area;
  std::string name;
  std::string dir;
  std::string desc;
};

// A list of the kind operators keep: headers, comments, continuation lines,
// long descriptions, subdirectories, and a line longer than one read.
std::string realistic_list(int area, int entries, std::vector<Entry>& out) {
  std::string tag = std::to_string(area);
  std::string list = "\x2D\xEB=========== Bereich " + tag + " ===========\r\n";
  list += " ; Kommentar ohne Eintrag\r\n";
  for (int i = 1; i <= entries; ++i) {
    std::string name = "A" + tag + "F" + std::to_string(i) + ".ZIP";
    if (i % 7 == 0) {
      std::string dir = "\\SUB" + std::to_string(i / 21) + "\\";
      list += dir + name + " Datei " + name + "\r\n";
      out.push_back({area, name, dir, "Datei " + name});
    } else {
      list +=
          name + std::string(13 - name.size(), ' ') + "Datei " + name + "\r\n";
      out.push_back({area, name, "", " Datei " + name});
    }
    if (i % 5 == 0)
      list += "             | weiter " + std::to_string(i) + "\r\n";
    if (i % 11 == 0) list += "  +" + std::string(400, 'L') + "\r\n";
    if (i % 13 == 0) list += "README\r\n";
  }
  // A line over 1023 characters: what follows them is no entry.
  std::string first = "ZZ" + tag + ".ZIP";
  std::string second = "B" + tag + ".ZIP";
  std::string over = first + "      Datei " + first + " ";
  over.resize(1023, 'x');
  list += over + second + "       Datei " + second + "\r\n";
  out.push_back({area, first, "", over.substr(12, 269 - 12)});
  return list;
}

// A list line is one entry however long it is: the text beyond the first
// 1023 characters (an uploader's description, say) never becomes an entry,
// not when it names a path, not when a NUL cuts the line short before.
TEST(TolvikBuildE2E, LongListLineGivesOneEntry) {
  std::string words;
  while (words.size() < 5000) words += "Wort ";
  const std::string plain = "LONG.ZIP     " + words;
  std::string injected = "EVIL.ZIP     Beschreibung ";
  injected.resize(1023, 'y');
  injected += "\\etc\\passwd x";
  std::string with_nul = std::string("NUL.ZIP      Text\0", 18);
  with_nul.resize(1023, 'z');
  with_nul += "\\etc\\shadow x";
  Scratch s;
  s.make_dir("idx");
  s.write("tolvik.cfg", kHdKeys + "HD A area area\\files.bbs\r\n");
  s.write("area/files.bbs", plain + "\r\n" + injected + "\r\n" + with_nul +
                                "\r\nLAST.ZIP     Letzte\r\n");
  ASSERT_EQ(s.tolvik({"-H"}).exit_code, 0);
  IndexSet set = read_set(s, "idx");
  EXPECT_EQ(set.main, (std::vector<std::string>{"LONG.ZIP|1|1|0", "EVIL.ZIP|1|2|0",
                                                "NUL.ZIP|1|3|0", "LAST.ZIP|1|4|0"}));
  EXPECT_EQ(set.path, (std::vector<std::string>{"AREA\\||1"}));
  ASSERT_EQ(set.desc.size(), 4u);
  EXPECT_EQ(set.desc[0], plain.substr(12, 269 - 12));
}

TEST(TolvikBuildE2E, RealisticListsGiveAConsistentSet) {
  Scratch s;
  s.make_dir("idx");
  std::string config = kHdKeys;
  std::vector<Entry> entries;
  for (int area = 1; area <= 4; ++area) {
    std::string dir = "area" + std::to_string(area);
    config += "HD A " + dir + " " + dir + "\\files.bbs\r\n";
    if (area == 3) continue;  // its list file is missing
    s.write(dir + "/files.bbs", realistic_list(area, 300, entries));
  }
  s.write("tolvik.cfg", config);
  ProgramResult r = s.tolvik({"-H"});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "AREA1\\FILES.BBS\nAREA2\\FILES.BBS\n" +
                       "AREA3\\FILES.BBS ???????\nAREA4\\FILES.BBS\n");

  IndexSet set = read_set(s, "idx");
  ASSERT_EQ(set.main_raw.size(), entries.size());
  ASSERT_EQ(set.desc_raw.size(), entries.size());
  std::vector<int32_t> area_path_no(5, 0);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    SCOPED_TRACE(e.name);
    MainIndexRecord main = decode_main_record(set.main_raw[k].data());
    ASSERT_EQ(main.name, e.name);
    ASSERT_EQ(main.desc_no, static_cast<int32_t>(k + 1));
    ASSERT_GE(main.path_no, 1);
    ASSERT_LE(main.path_no, static_cast<int32_t>(set.path_raw.size()));
    std::string desc = decode_desc_record(set.desc_raw[k].data()).text;
    EXPECT_EQ(desc, e.desc);

    // A plain name points to its area's own record, a subdirectory to one
    // written after it.
    std::string path =
        decode_path_record(set.path_raw[main.path_no - 1].data()).path;
    if (e.dir.empty()) {
      EXPECT_EQ(path, "AREA" + std::to_string(e.area) + "\\");
      if (area_path_no[e.area] == 0) area_path_no[e.area] = main.path_no;
      EXPECT_EQ(main.path_no, area_path_no[e.area]);
    } else {
      EXPECT_EQ(path, e.dir);
      EXPECT_GT(main.path_no, area_path_no[e.area]);
    }
  }
}

}  // namespace
