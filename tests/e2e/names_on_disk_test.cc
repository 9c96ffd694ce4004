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

// The system's own files (log, packets, templates, index set) in a
// directory whose UTF-8 name holds an umlaut, named by a UTF-8
// configuration: each is found there, and nothing is made beside it under
// a code page 437 name.
TEST(NamesOnDiskSystemE2E, OwnFilesInADirectoryWrittenInUtf8) {
  Scratch s;
  const std::string dir = "\xC3\x9C" "bertrag";
  test_system::MinimalSystem system;
  system.files = {dir + "/VARNEK.LOG", dir + "/PKT", dir + "/KOPF.TXT", dir + "/FU\xC3\x9F.TXT",
                  dir + "/HD.IDX",     dir + "/HD.PTH", dir + "/HD.DSC"};
  system.header_text = "Gr\xC3\xBC\xC3\x9F" "e\r\n";
  test_system::write_system(s, system);
  s.write(dir + "/VARNEK.LOG", "");
  s.write("call.srf", test_system::session_text(test_system::Caller{}));
  s.write("call.req", "NICHTDA.ZIP\r\n");
  ProgramResult r = s.varnek({"call.srf", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(s.list(""), (Lines{"call.req", "call.rsp", "call.srf", "varnek.cfg", dir}));
  EXPECT_EQ(s.list(dir), (Lines{"FU\xC3\x9F.TXT", "HD.DSC", "HD.IDX", "HD.PTH", "KOPF.TXT", "PKT",
                                "VARNEK.LOG"}));
  const Lines packets = s.list(dir + "/PKT");
  ASSERT_EQ(packets.size(), 1u);
  const std::string pkt_dir = std::filesystem::canonical(s.path(dir + "/PKT")).string();
  EXPECT_EQ(served::crlf_lines(s.read("call.rsp")), Lines{"^" + pkt_dir + "/" + packets[0]});
  const std::string reply = s.read(dir + "/PKT/" + packets[0]);
  EXPECT_EQ(served::message_body(reply).substr(0, 7), "Gr\x81\xE1" "e\r\n");
  EXPECT_NE(s.read(dir + "/VARNEK.LOG").find("(Frec) NICHTDA.ZIP"), std::string::npos);
}

}  // namespace
