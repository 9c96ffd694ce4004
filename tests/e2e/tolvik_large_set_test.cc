// End-to-end runs of tolvik on sets of several write blocks: their bytes, a write failing late.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/index_records.h"
#include "harness.h"

namespace {

const std::string kConfig =
    "HDMAININDEX idx\\main.idx\r\n"
    "HDMAINPATHINDEX idx\\path.idx\r\n"
    "HDMAINDESCINDEX idx\\desc.idx\r\n"
    "HD A files\\a files\\a\\files.bbs\r\n"
    "HD B files\\b files\\b\\files.bbs\r\n";

// A description of 1 to 60 words, so that the texts of neighbouring
// records differ in length and the bytes after each terminator count.
std::string description(int entry) {
  std::string text = "Datei";
  for (int word = 0; word < 1 + (entry * 7919) % 60; ++word) {
    text += " w" + std::to_string((entry + word) % 1000);
  }
  text.resize(std::min<std::size_t>(text.size(), 250));
  while (text.back() == ' ') text.pop_back();  // a line's trailing blanks are dropped
  return text;
}

std::string name_of(int area, int entry) {
  return std::string(1, static_cast<char>('a' + area)) + std::to_string(entry) + ".zip";
}

void put_u32(std::string& image, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The main and description index the lists give, by the record layout: one
// image per kind, reused from record to record, each text copied in with
// its terminator over what the record before left.
struct ExpectedSet {
  std::string main, desc;
};

ExpectedSet write_lists(const Scratch& s, int per_area) {
  ExpectedSet set;
  std::string main_image(kMainRecordSize, '\0');
  std::string desc_image(kDescRecordSize, '\0');
  int number = 0;
  for (int area = 0; area < 2; ++area) {
    std::string list;
    for (int entry = 0; entry < per_area; ++entry) {
      std::string name = name_of(area, entry);
      std::string text = description(number);
      list += name + std::string(13 - name.size(), ' ') + text + "\r\n";
      ++number;
      std::string upper = name;
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      main_image.replace(kMainNameAt, upper.size() + 1, upper + '\0');
      put_u32(main_image, kMainPathNoAt, static_cast<uint32_t>(area + 1));
      put_u32(main_image, kMainDescNoAt, static_cast<uint32_t>(number));
      set.main += main_image;
      // from column 13 on: the blank there is the description's first
      desc_image.replace(kDescTextAt, text.size() + 2, " " + text + '\0');
      set.desc += desc_image;
    }
    s.write(std::string("files/") + static_cast<char>('a' + area) + "/files.bbs", list);
  }
  return set;
}

// The first record where two files of records differ, or -1.
long first_difference(const std::string& got, const std::string& want, std::size_t size) {
  for (std::size_t at = 0; at < got.size() && at < want.size(); at += size) {
    if (got.compare(at, size, want, at, size) != 0) return static_cast<long>(at / size);
  }
  if (got.size() == want.size()) return -1;
  return static_cast<long>(std::min(got.size(), want.size()) / size);
}

}  // namespace

// A description index of several megabytes is written in blocks while the
// lists are still read: every record arrives whole, in order, with the
// bytes of the record before after its terminator.
TEST(TolvikLargeSetE2E, EveryRecordOfManyBlocksInOrder) {
  Scratch s;
  s.make_dir("idx");
  s.write("tolvik.cfg", kConfig);
  ExpectedSet want = write_lists(s, 7000);  // 3.8 MB of descriptions
  ProgramResult r = s.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "Bereiche: 2, Dateien indiziert: 14000, Befunde: 0\n");
  std::string main = s.read("idx/MAIN.IDX");
  std::string desc = s.read("idx/DESC.IDX");
  EXPECT_EQ(main.size(), want.main.size());
  EXPECT_EQ(desc.size(), want.desc.size());
  EXPECT_EQ(first_difference(main, want.main, kMainRecordSize), -1);
  EXPECT_EQ(first_difference(desc, want.desc, kDescRecordSize), -1);
  EXPECT_EQ(s.list("idx"), (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));
}

// A write that fails after the first blocks are out (the disk full, here a
// file size limit of 2 MB) ends the run with exit code 1, and the old set
// stays in place, byte for byte, with no temporary left.
TEST(TolvikLargeSetE2E, AWriteThatFailsLateKeepsTheOldSet) {
  Scratch s;
  s.make_dir("idx");
  s.write("tolvik.cfg", kConfig);
  s.write("idx/MAIN.IDX", "alter Hauptindex");
  s.write("idx/PATH.IDX", "alte Pfade");
  s.write("idx/DESC.IDX", "alte Beschreibungen");
  write_lists(s, 7000);
  ProgramResult r =
      s.run("/bin/sh", {"-c", "ulimit -f 4096 && exec " + tolvik_path() + " -H"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "\nDatei IDX\\DESC.IDX kann nicht geschrieben werden\n\n");
  EXPECT_EQ(s.read("idx/MAIN.IDX"), "alter Hauptindex");
  EXPECT_EQ(s.read("idx/PATH.IDX"), "alte Pfade");
  EXPECT_EQ(s.read("idx/DESC.IDX"), "alte Beschreibungen");
  EXPECT_EQ(s.list("idx"), (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));
}
