// End-to-end tests of the session file: what it tells reaches log, macros and packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "test_system.h"

namespace {

constexpr char kTag[] = VARNEK_TARGET_TAG;
// Passed to the program as its clock, so dates in the packet can be compared literally. All parts
// but the year are below ten, so a lost leading zero would show.
constexpr char kMoment[] = "2026-03-05 07:04:09";
// The date field checked below starts at 72 and takes 20 bytes, so the message's first text starts
// at 72 + 20 = 92.
constexpr std::size_t kHeaderSize = 92;
constexpr std::size_t kNameLength = 8;

// split_lines cuts at the LF only, so expected log lines keep their CR.
const std::string kBegin =
    std::string("+ DD.MM.YY HH:MM:SS - Varnek V1.02b") + kTag + " Gamma Begin\r";

void write_system(const Scratch& s, const std::string& extra_config) {
  test_system::MinimalSystem system;
  system.files = test_system::lower_case_files();
  // The caller 2:240/5.1 is answered from the second address: the log shows 2:240/100, and the
  // point 7 goes into the packet's FMPT line.
  system.addresses = {"* 1:1/1", "* 2:240/100.7"};
  system.sysop = "Otto Operator";
  system.password_file = "nein";
  system.config = "TWITTEMPLATE twit.txt\r\n" + extra_config;
  system.header_text = "Report\r\n";
  system.footer_text = "Ende\r\n";
  test_system::write_system(s, system);
  s.write("req.txt", "");
}

std::vector<std::string> log_lines(const Scratch& s) {
  return split_lines(mask_log_times(s.read("VARNEK.LOG")));
}

}  // namespace

TEST(SessionE2E, EveryKeywordReachesTheLogTheMacrosAndThePacket) {
  Scratch s;
  write_system(s, "TWITMAILER XYMAIL\r\n");
  s.write("twit.txt",
          "@YOURNAME|@YOURAKA|@YOURBAUD|@YOURMAILER|@SYSSTAT|@REMSTAT|@MYAKA\r\n"
          "@TASK @DATE @TIME\r\n");
  // Indentation, an empty line and mixed-case keywords must be accepted. Of the two AKA lines the
  // first counts, without its domain; 14400/ARQ becomes 14400; TIME leaves the clock alone, as
  // @TIME still gives 07:04:09.
  s.write("call.srf",
          "  sysop Erika Test\r\n"
          "\r\n"
          "\tAKA 2:240/5.1@fidonet\r\n"
          "AKA 3:333/3\r\n"
          "BAUD 14400/ARQ\r\n"
          "TIME 12:00\r\n"
          "Password GeHeim\r\n"
          "RequestList req.txt\r\n"
          "ResponseList resp.lst\r\n"
          "RemoteStatus protected\r\n"
          "SystemStatus listed\r\n"
          "Mailer XyMail 2.26\r\n");
  ProgramResult r = s.varnek({"call.srf", "3"}, kMoment);
  // XYMAIL matches XyMail 2.26 despite case and version, so the reply holds twit.txt alone,
  // without the header's Report and the footer's Ende.
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(log_lines(s), (std::vector<std::string>{
                              kBegin,
                              ": DD.MM.YY HH:MM:SS - Request von Erika Test 2:240/5.1\r",
                              "+ DD.MM.YY HH:MM:SS - Mailer: XyMail 2.26\r",
                              ": DD.MM.YY HH:MM:SS - OurAka 2:240/100 Baud 14400\r",
                              "+ DD.MM.YY HH:MM:SS - Twituser\r",
                              std::string("+ DD.MM.YY HH:MM:SS - Varnek V1.02b") + kTag +
                                  " Gamma End\r",
                              "\r",
                          }));
  std::vector<std::string> packets = s.list("pkt");
  ASSERT_EQ(packets.size(), 1u);
  const std::string name = packets[0].substr(0, kNameLength);
  EXPECT_EQ(packets[0], name + ".pkt");
  EXPECT_EQ(name[0], '2');  // task 3
  EXPECT_EQ(s.read("resp.lst"), "^" + s.path("pkt/" + packets[0]) + "\r\n");

  std::string bytes = s.read("pkt/" + packets[0]);
  // substr throws when its start lies past the end, so a short packet must stop the test here.
  ASSERT_GT(bytes.size(), kHeaderSize);
  EXPECT_EQ(bytes.substr(26, 8), std::string("GeHeim\0 ", 8));
  EXPECT_EQ(bytes.substr(72, 20), std::string("05 Mar 26  07:04:09\0", 20));
  // The length 42 (11 + 14 + 17) keeps the NULs after the three texts; without it the string would
  // end at the first. The literal is split before FMPT because F is a hex digit and would join the
  // escape.
  std::string expected_rest =
      std::string("Erika Test\0Otto Operator\0Dein Filerequest\0", 42) +
      "\x01TOPT 1\r\x01" "FMPT 7\r\x01INTL 2:240/5 2:240/100\r"
      "\x01MSGID: 2:240/100 " + name + "\r\x01PID: Varnek/2 1.02b\r" +
      "Erika Test|2:240/5.1|14400|XyMail 2.26|listed|protected|2:240/100\r\n"
      "3 05.03.26 07:04:09\r\n"
      "\r\n--- Varnek/2\r\r\n" + std::string(3, '\0');
  EXPECT_EQ(bytes.substr(kHeaderSize), expected_rest);
}

TEST(SessionE2E, CallerWithoutNameAddressOrMailer) {
  Scratch s;
  write_system(s, "");
  s.write("call.srf", "REQUESTLIST req.txt\r\nRESPONSELIST resp.lst\r\nSITE Irgendwo\r\n");
  s.varnek({"call.srf", "1"}, kMoment);
  std::vector<std::string> lines = log_lines(s);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], kBegin);
  // Name and address are both empty, which leaves only the blanks before them; SITE supplies
  // neither.
  EXPECT_EQ(lines[1], ": DD.MM.YY HH:MM:SS - Request von  \r");
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find("Mailer:"), std::string::npos) << line;
  }
}

TEST(SessionE2E, MissingSessionFileIsLoggedAsError7) {
  Scratch s;
  write_system(s, "");
  ProgramResult r = s.varnek({"missing.srf", "1"}, kMoment);
  EXPECT_EQ(r.exit_code, 15);
  // Exit code 15 does not tell errors apart, as set_switch_test.cc gets it with number 32; the
  // number in the log does.
  EXPECT_EQ(log_lines(s), (std::vector<std::string>{
                              kBegin,
                              "! DD.MM.YY HH:MM:SS - Datei-Fehler-Nr:  7\r",
                              "+ DD.MM.YY HH:MM:SS - Varnek V1.02b Gamma Fehlerhaft beendet\r",
                              "\r",
                          }));
  EXPECT_TRUE(s.list("pkt").empty());
}
