// End-to-end: area, file and magic names beyond ASCII, written on disk in UTF-8 or in code page 437.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// The letters of the names in one coding.
struct Coding {
  const char* what;
  std::string ue, big_ue, sz, oe;
  std::string area() const { return "B" + ue + "cher"; }
  std::string street() const { return "Stra" + sz + "e.zip"; }
  std::string long_name() const { return big_ue + "bersicht-f" + ue + "r-alle.txt"; }
  std::string overview() const { return big_ue + "bersicht.txt"; }
  std::string audio() const { return "H" + oe + "rbuch.mp3"; }
};

const Coding kUtf8 = {"utf-8", "\xC3\xBC", "\xC3\x9C", "\xC3\x9F", "\xC3\xB6"};
const Coding kCp437 = {"code page 437", "\x81", "\x9A", "\xE1", "\x94"};

class NamesOnDiskE2E : public served::ServedCall {
 protected:
  // A node whose texts are written in one coding and whose names stand on
  // disk in the same or the other: an area with a list file (an 8.3 name
  // and a long one), a magic file and a magic pattern. The description
  // begins where it stands after either name.
  void write_node(const Coding& text, const Coding& disk) {
    std::filesystem::remove_all(s_.path(kUtf8.area()));
    std::filesystem::remove_all(s_.path(kCp437.area()));
    const std::string area = disk.area() + "/";
    file(area + disk.street(), 10);
    file(area + disk.long_name(), 5);
    file(area + disk.overview(), 7);
    file(area + disk.audio(), 3);
    s_.write(area + "FILES.BBS", text.street() + std::string(14, ' ') + "Karte von " +
                                     text.area() + "\r\n" + text.long_name() +
                                     "  Alles im " + text.big_ue + "berblick\r\n");
    s_.write("tolvik.cfg",
             "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\nHDMAINDESCINDEX HD.DSC\r\n"
             "HDLONGINDEX HD.LNG\r\nDESCBEGIN 25\r\nHD A " + text.area() + " " + text.area() +
                 "\\FILES.BBS\r\n");
    config_ = {"HDLONGINDEX HD.LNG", "MAGIC UEBERSICHT " + text.area() + "\\" + text.overview(),
               "MAGIC HOEREN " + text.area() + "\\H*.MP3"};
  }
};

TEST_F(NamesOnDiskE2E, CallIsServedFromTheNamesOnDisk) {
  for (const Coding* text : {&kUtf8, &kCp437}) {
    for (const Coding* disk : {&kUtf8, &kCp437}) {
      SCOPED_TRACE(std::string("texts in ") + text->what + ", names in " + disk->what);
      write_node(*text, *disk);
      ProgramResult built = s_.tolvik({"-H"});
      ASSERT_EQ(built.exit_code, 0) << built.out;
      ASSERT_EQ(s_.read("HD.IDX").size(), 2 * kMainRecordSize) << built.out;
      // The caller writes code page 437, in any case.
      ProgramResult r = call({"STRA\xE1" "E.ZIP", "\x81" "bersicht-F\x9AR-alle.TXT", "UEBERSICHT",
                              "HOEREN"});
      ASSERT_EQ(r.exit_code, 0) << r.out;
      const std::string area = disk->area() + "/";
      EXPECT_EQ(listed(), (Lines{host(area + disk->overview()), host(area + disk->audio()),
                                 host(area + disk->street()), host(area + disk->long_name())}));
      EXPECT_EQ(sent_rows(),
                (Lines{"\x9A" "BERSICHT.TXT         7  Magic-Request -> UEBERSICHT",
                       "H\x94rbuch.mp3          3  Magic-Request -> HOEREN",
                       "STRA\xE1" "E.ZIP          10  Karte von B\x81" "cher",
                       "\x9A" "bersicht-f\x81r-alle.txt",
                       "                     5  Alles im \x9A" "berblick"}));
      EXPECT_EQ(footer(), "ENDE 4/0/0/1");
    }
  }
}

}  // namespace
