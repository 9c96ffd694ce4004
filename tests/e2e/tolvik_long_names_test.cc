// End-to-end runs of tolvik with and without a long-name index.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/index_records.h"
#include "common/long_name_index.h"
#include "harness.h"

namespace {

using Lines = std::vector<std::string>;

const std::string kDeep = "files\\" + std::string(100, 'd') + "\\";  // 106 characters
const std::string kDeepList = "files\\deep.bbs";

// An area of long names, an area in a deep directory and entries with
// directories of their own, one of them deep.
std::string config(const std::string& long_keys) {
  return "HDMAININDEX idx\\main.idx\r\nHDMAINPATHINDEX idx\\path.idx\r\n"
         "HDMAINDESCINDEX idx\\desc.idx\r\n"
         "CDMAININDEX idx\\cd.idx\r\nCDMAINPATHINDEX idx\\cdpath.idx\r\n"
         "CDMAINDESCINDEX idx\\cddesc.idx\r\n" +
         long_keys +
         "HD A files\\long files\\long\\files.bbs\r\n"
         "HD K " + kDeep + " " + kDeepList + " ! Tief\r\n"
         "CD A cd cd\\files.bbs\r\n";
}

void write_areas(const Scratch& s) {
  s.make_dir("idx");
  s.write("files/long/files.bbs",
          "FOO.ZIP      Kurz\r\n"
          "infozip-3.0.tar.gz Langer Name\r\n"
          "VeryLongName Zwoelf ohne Punkt\r\n"
          "a.b.c        Zwei Punkte\r\n"
          "\\Sub\\Dir\\binkd-1.1a-115.src.tar.gz Mit Verzeichnis\r\n"
          "\\Sub\\Dir\\B.ZIP Gleiches Verzeichnis\r\n"
          "\\" + std::string(120, 'x') + "\\TIEF.ZIP Tiefes Verzeichnis\r\n");
  s.write(kDeepList.substr(0, 5) + "/deep.bbs", "DEEP.ZIP     Tief unten\r\n");
  s.write("cd/files.bbs", "cd-image-2024.iso Abbild\r\nCD.ZIP       Kurz\r\n");
}

using LongEntry = std::pair<LongEntryKind, std::pair<int32_t, std::string>>;

// The whole file for the entries in the order tolvik writes them: they
// stand after the header as they are, the tables follow.
std::string long_file(const std::vector<LongEntry>& entries) {
  std::string bytes = make_long_name_index(entries);
  std::string written = long_index_header();
  for (const LongEntry& e : entries) written += encode_long_entry(e.first, e.second.first, e.second.second);
  EXPECT_EQ(bytes.substr(0, written.size()), written);
  return bytes;
}

LongEntry main_entry(int32_t number, const std::string& text) {
  return {LongEntryKind::kMain, {number, text}};
}

LongEntry path_entry(int32_t number, const std::string& text) {
  return {LongEntryKind::kPath, {number, text}};
}

// The texts of a description index, record by record.
Lines desc_texts(const std::string& bytes) {
  Lines texts;
  for (std::size_t at = 0; at + kDescRecordSize <= bytes.size(); at += kDescRecordSize) {
    texts.push_back(decode_desc_record(bytes.data() + at).text);
  }
  return texts;
}

TEST(TolvikLongNamesE2E, ClassicFilesStayTheSameAndLongOnesAreAdded) {
  // Path records of -H: 1 FILES\LONG\, 2 \SUB\DIR\, 3 the deep \xxx\, 4 the
  // deep area. Main records: FOO.ZIP, infozip, VeryLongName, a.b.c, binkd,
  // B.ZIP, TIEF.ZIP, DEEP.ZIP. Names keep their case, list-file directories
  // too; the area's directory is upper case like every tolvik.cfg line.
  // The main and path index stay as without the key; a long name without a
  // directory has its description after the name, not from the column.
  struct Case {
    const char* option;
    Lines classic;  // the main and the path index
    const char* desc;
    Lines plain_descs;  // the description index without the key
    Lines keyed_descs;  // and with it
    Lines keyed;        // the files with the long-name index, which the key
                        // of the other mode does not make
    const char* long_name;
    std::string long_index;
  } cases[] = {
      {"-H", {"MAIN.IDX", "PATH.IDX"}, "DESC.IDX",
       {" Kurz", "tar.gz Langer Name", " Zwoelf ohne Punkt", " Zwei Punkte",
        "Mit Verzeichnis", "Gleiches Verzeichnis", "Tiefes Verzeichnis", " Tief unten"},
       {" Kurz", "Langer Name", "Zwoelf ohne Punkt", "Zwei Punkte", "Mit Verzeichnis",
        "Gleiches Verzeichnis", "Tiefes Verzeichnis", " Tief unten"},
       {"DESC.IDX", "LONG.IDX", "MAIN.IDX", "PATH.IDX"}, "idx/LONG.IDX",
       long_file({main_entry(2, "infozip-3.0.tar.gz"), main_entry(3, "VeryLongName"),
                  main_entry(4, "a.b.c"), main_entry(5, "binkd-1.1a-115.src.tar.gz"),
                  path_entry(3, "\\" + std::string(120, 'x') + "\\"),
                  path_entry(4, "FILES\\" + std::string(100, 'D') + "\\")})},
      {"-C", {"CD.IDX", "CDPATH.IDX"}, "CDDESC.IDX", {"4.iso Abbild", " Kurz"},
       {"Abbild", " Kurz"},
       {"CD.IDX", "CDDESC.IDX", "CDLONG.IDX", "CDPATH.IDX"}, "idx/CDLONG.IDX",
       long_file({main_entry(1, "cd-image-2024.iso")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    Scratch plain(std::string("TolvikLongNamesE2E.plain") + c.option);
    write_areas(plain);
    plain.write("tolvik.cfg", config(""));
    ProgramResult before = plain.tolvik({c.option});
    ASSERT_EQ(before.exit_code, 0) << before.out;
    EXPECT_EQ(plain.list("idx").size(), 3u);

    Scratch keyed(std::string("TolvikLongNamesE2E.keyed") + c.option);
    write_areas(keyed);
    keyed.write("tolvik.cfg", config("HDLONGINDEX idx\\long.idx\r\n"
                                     "CDLONGINDEX idx\\cdlong.idx\r\n"));
    ProgramResult after = keyed.tolvik({c.option});
    ASSERT_EQ(after.exit_code, 0) << after.out;
    EXPECT_EQ(after.out, before.out);
    // A name the long-name index keeps is not reported as cut.
    EXPECT_NE(before.err.find(": Name gekuerzt: "), std::string::npos) << before.err;
    EXPECT_EQ(after.err.find(": Name gekuerzt: "), std::string::npos) << after.err;
    EXPECT_EQ(keyed.list("idx"), c.keyed);
    for (const std::string& name : c.classic) {
      SCOPED_TRACE(name);
      EXPECT_FALSE(plain.read("idx/" + name).empty());
      EXPECT_EQ(keyed.read("idx/" + name), plain.read("idx/" + name));
    }
    EXPECT_EQ(desc_texts(plain.read(std::string("idx/") + c.desc)), c.plain_descs);
    EXPECT_EQ(desc_texts(keyed.read(std::string("idx/") + c.desc)), c.keyed_descs);
    EXPECT_EQ(keyed.read(c.long_name), c.long_index);
  }
}

TEST(TolvikLongNamesE2E, TheLongIndexIsReplacedWithTheSetOrNotAtAll) {
  Scratch s;
  write_areas(s);
  s.write("tolvik.cfg", config("HDLONGINDEX idx\\long.idx\r\n"));
  ASSERT_EQ(s.tolvik({"-H"}).exit_code, 0);
  const Lines names = {"DESC.IDX", "LONG.IDX", "MAIN.IDX", "PATH.IDX"};
  Lines old_set;
  for (const std::string& name : names) old_set.push_back(s.read("idx/" + name));

  // A long-name index that cannot be made: the old set stays whole.
  s.write("tolvik.cfg", config("HDLONGINDEX nodir\\long.idx\r\n"));
  ProgramResult r = s.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Err: Ich kann die Datei NODIR\\LONG.IDX nicht oeffnen !?!\n"
                       "     Ist der Pfad angelegt ?\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(s.list("idx"), names);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(s.read("idx/" + names[i]), old_set[i]);
  }

  // A new build replaces the long-name index with the others, leaving no
  // temporary behind.
  s.write("files/long/files.bbs", "unzip-6.0.tar.gz Entpacker\r\n");
  s.write("tolvik.cfg", config("HDLONGINDEX idx\\long.idx\r\n"));
  ASSERT_EQ(s.tolvik({"-H"}).exit_code, 0);
  EXPECT_EQ(s.list("idx"), names);
  EXPECT_EQ(s.read("idx/LONG.IDX"),
            long_file({main_entry(1, "unzip-6.0.tar.gz"),
                       path_entry(2, "FILES\\" + std::string(100, 'D') + "\\")}));
}

}  // namespace
