// Tests of the packet writer: header bytes, names, addresses, passwords, packets.
#include "varnek/reply/packet.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "common/host/clock.h"
#include "common/host/path.h"
#include "varnek/records/macro_table.h"
#include "varnek/reply/reply_message.h"
#include "varnek/reply/unique_name.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"

namespace fs = std::filesystem;

namespace {

// Day, hour, minute and second have one digit each, so a missing leading zero in the date text
// would show.
const LocalTime kMoment{2026, 3, 5, 7, 4, 9, 4};

// Puts the low byte first: 333 is 0x014D and gives the bytes 4D 01.
std::string le16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// No file of the process may grow beyond the given size from now on.
void limit_file_size(rlim_t bytes) {
  // Both limits are lowered, and an ordinary process cannot raise the hard one again, so this
  // belongs only in the child process of an exit test.
  struct rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// A packet file taken apart: header, names, kludge lines, body, end.
struct Packet {
  std::string header, to, from, subject;
  std::vector<std::string> kludges;  // without the 0x01 and the CR
  std::string body;                  // up to the NUL that ends the text
  std::string end;                   // the bytes after that NUL
};

// Takes the text up to the next NUL and moves the position behind it. Without a NUL it takes the
// rest and leaves the position one past the size, from where a further call would make substr
// throw.
std::string take_c_string(const std::string& bytes, std::size_t& at) {
  std::size_t end = std::min(bytes.find('\0', at), bytes.size());
  std::string text = bytes.substr(at, end - at);
  at = end + 1;
  return text;
}

Packet parse_packet(const std::string& bytes) {
  Packet packet;
  // Too few bytes give an empty Packet, so a test fails on its comparisons instead of on an
  // exception from substr.
  if (bytes.size() < kPacketHeaderSize) return packet;
  packet.header = bytes.substr(0, kPacketHeaderSize);
  std::size_t at = kPacketHeaderSize;
  packet.to = take_c_string(bytes, at);
  packet.from = take_c_string(bytes, at);
  packet.subject = take_c_string(bytes, at);
  // Each kludge line starts with 0x01 and ends at a CR; the first byte that is not 0x01 begins the
  // body.
  while (at < bytes.size() && bytes[at] == '\x01') {
    std::size_t cr = std::min(bytes.find('\r', at), bytes.size());
    packet.kludges.push_back(bytes.substr(at + 1, cr - at - 1));
    at = cr + 1;
  }
  packet.body = take_c_string(bytes, at);
  // A message that is still open has no final NUL, which puts the position one past the size; the
  // end then stays empty.
  if (at <= bytes.size()) packet.end = bytes.substr(at);
  return packet;
}

// A Run for a caller 2:240/5.1 whose packets go into a scratch directory.
class PacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    run_.settings.pktpath = dir_.string() + "\\";
    // The caller is in zone 2, so the second address should be chosen; the first is there to show
    // that the order alone does not decide.
    run_.settings.address = {"1:1/1", "2:240/100.7"};
    run_.settings.sysop = "Otto Operator";
    run_.settings.passwordfile = "NEIN";
    run_.session.sysop = "Erika Test";
    run_.session.aka = "2:240/5.1";
    run_.session.baud = 28800;
    // The template has macros, blanks before a line end and a last line without one, so each reply
    // passes through all three treatments.
    write("twit.txt", "Hallo @YOURNAME,  \r\nvon @MYAKA.\r\nTschuess");
    open_log(run_, path("varnek.log"));
  }
  void TearDown() override {
    close_log(run_);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  Packet reply(std::string_view template_name = "twit.txt", bool continues = false) {
    new_packet_path(run_);
    write_reply_packet(run_, path(std::string(template_name)), continues);
    // A message that goes on is still in its temporary.
    const PacketFile& open = run_.packet.reply;
    // A finished packet has been moved to its final name, so the place to read depends on whether
    // the packet is still in progress.
    return parse_packet(read_bytes(open.in_progress() ? open.temp_host
                                                      : host_path(run_.packet.reply_packet_path)));
  }
  std::string log_text() {
    // Closing first makes sure that the whole log is in the file; TearDown then closes it a second
    // time.
    close_log(run_);
    return read_bytes(dir_ / "varnek.log");
  }

  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

}  // namespace

TEST(PacketHeaderTest, EveryByteOfTheHeader) {
  // Zones, nets and nodes of the two sides all differ, so two exchanged fields cannot go
  // unnoticed.
  PacketAddresses addresses{2, 240, 100, 3, 333, 5};
  // 58 bytes of packet header come first, then 14 of message header and 20 for the date with its
  // NUL, 92 in all. Literals that contain a NUL are given a length, because they would otherwise
  // end there.
  std::string expected = le16(100) + le16(5) + le16(2026) + le16(2) + le16(5) +
                         le16(7) + le16(4) + le16(9) + le16(0) + le16(2) +
                         le16(240) + le16(333) + "\x1A\x02" + "ABC" +
                         std::string(1, '\0') + "    " + le16(2) + le16(3) +
                         le16(0) + std::string("\x00\x01", 2) + std::string("\x00\x5D", 2) +
                         std::string("\x01\x00", 2) + le16(2) + le16(3) +
                         le16(0) + le16(0) + std::string(4, '\0') + le16(2) +
                         le16(100) + le16(5) + le16(240) + le16(333) +
                         le16(0x81) + le16(0) + "05 Mar 26  07:04:09" +
                         std::string(1, '\0');
  ASSERT_EQ(expected.size(), kPacketHeaderSize);
  EXPECT_EQ(build_packet_header(kMoment, addresses, "ABC"), expected);
}

TEST(PacketHeaderTest, PasswordFieldForms) {
  // Eight characters fill the field without a NUL and longer text is cut. Shorter text is followed
  // by one NUL and then blanks, while an empty password leaves only NULs.
  struct Case {
    std::string password;
    std::string field;
  } cases[] = {
      {"ABCDEFGH", "ABCDEFGH"},
      {"ABCDEFGHIJ", "ABCDEFGH"},
      {"ABC", std::string("ABC\0    ", 8)},
      {"", std::string(8, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(build_packet_header(kMoment, {}, c.password).substr(26, 8), c.field);
  }
}

TEST(PacketHeaderTest, DateFieldAndMonths) {
  EXPECT_EQ(packet_date_text(kMoment), "05 Mar 26  07:04:09");
  EXPECT_EQ(packet_date_text(LocalTime{2031, 1, 31, 0, 0, 0, 0}), "31 Jan 31  00:00:00");
  EXPECT_EQ(packet_date_text(LocalTime{1999, 12, 1, 23, 59, 59, 0}), "01 Dec 99  23:59:59");
  std::string header = build_packet_header(LocalTime{2031, 1, 31, 0, 0, 0, 0}, {}, "");
  // The year is at offset 4 and the month at offset 6. Months count from 0 in the header, though
  // LocalTime counts them from 1.
  EXPECT_EQ(header.substr(4, 4), le16(2031) + le16(0));  // January is month 0
}

// Tasks 1 to 10 give digits and 11 to 36 capitals. From 37 on the character is the task plus 59,
// so 37 gives 0x60, just before 'a'. Tasks outside 1 to 63 fall back to '0'.
TEST(UniqueNameTest, FirstCharacterByTask) {
  struct Case {
    int32_t task;
    char first;
  } cases[] = {{1, '0'}, {10, '9'}, {11, 'A'}, {36, 'Z'}, {37, '\x60'},
               {38, 'a'}, {63, 'z'}, {0, '0'}, {64, '0'}, {-1, '0'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    ::Run run;
    // A fresh run for each case starts with no digits drawn, so the count below is that of a
    // single name.
    run.task = c.task;
    std::string name = make_unique_name(run);
    ASSERT_EQ(name.size(), kUniqueNameLength);
    EXPECT_EQ(name[0], c.first);
    EXPECT_EQ(name.find_first_not_of("0123456789", 1), std::string::npos);
    EXPECT_EQ(run.packet.unique_name, name);
    EXPECT_EQ(run.packet.digits_drawn, kUniqueNameDigits);
  }
}

TEST(UniqueNameTest, SeedIsTimePlusPositionPlusDigitsDrawn) {
  // Digit k is drawn after seeding with seconds + k + counter + (k - 1).
  int32_t counter = 0, other = 0, later = 7;
  std::string at_zero = unique_name_at(1, 1000, counter);
  std::string two_later = unique_name_at(1, 1002, other);
  EXPECT_EQ(counter, 7);
  // From count 0 the seeds are seconds + 2k - 1: 1001, 1003 to 1013 for second 1000 and 1003 to
  // 1015 for second 1002. Digits 2 to 7 of the first name are therefore digits 1 to 6 of the
  // second.
  EXPECT_EQ(at_zero.substr(2), two_later.substr(1, 6));
  // Seven digits already drawn shift the seeds as seven seconds would, so 1000 with count 7 equals
  // 1007 with count 0. The first character depends on the task and is left out; the assignment
  // sets the count back before it is passed.
  EXPECT_EQ(unique_name_at(1, 1000, later).substr(1), unique_name_at(5, 1007, other = 0).substr(1));
  EXPECT_EQ(later, 14);
}

TEST_F(PacketTest, ReplyToAPointCaller) {
  run_.task = 3;
  Packet packet = reply();
  std::string name = run_.packet.unique_name;
  EXPECT_EQ(run_.packet.reply_packet_path, run_.settings.pktpath + name + ".pkt");
  EXPECT_EQ(name[0], '2');
  // The points, 7 for us and 1 for the caller, travel only in the FMPT and TOPT lines.
  EXPECT_EQ(packet.header.substr(50, 4), std::string(4, '\0'));  // no points
  EXPECT_EQ(packet.header.substr(0, 4), le16(100) + le16(5));
  EXPECT_EQ(packet.header.substr(20, 4), le16(240) + le16(240));
  EXPECT_EQ(packet.header.substr(34, 4), le16(2) + le16(2));
  EXPECT_EQ(packet.to, "Erika Test");
  EXPECT_EQ(packet.from, "Otto Operator");
  EXPECT_EQ(packet.subject, "Dein Filerequest");
  EXPECT_EQ(packet.kludges, (std::vector<std::string>{
                                "TOPT 1", "FMPT 7", "INTL 2:240/5 2:240/100",
                                "MSGID: 2:240/100 " + name, "PID: Varnek/2 1.02b"}));
  // A last line without line end is followed directly by the tearline.
  EXPECT_EQ(packet.body, "Hallo Erika Test,\r\nvon 2:240/100.\r\nTschuess\r\n--- Varnek/2\r\r\n");
  // The NUL that ends the text has been taken with the body; the two left over end the packet.
  EXPECT_EQ(packet.end, std::string(2, '\0'));
  // The point is split off for good.
  EXPECT_EQ(run_.session.aka, "2:240/5");
  EXPECT_EQ(run_.session.caller_point, 1);
  EXPECT_EQ(macro_value(run_.macros, kMyAka), "2:240/100");
  EXPECT_EQ(macro_value(run_.macros, kTask), "3");
  std::string log = log_text();
  // The text before the first " - " is skipped, since it changes with the time of the run.
  EXPECT_EQ(log.substr(log.find(" - ")), " - OurAka 2:240/100 Baud 28800\r\n");
}

TEST_F(PacketTest, OwnAddressAndPointsByCaller) {
  // A caller in a zone without an address of ours gets the first one. Point 0 counts as no point
  // on either side, while "01" is passed on as written. Without any address the kludges carry
  // 0:0/0 and the macro stays empty.
  struct Case {
    std::vector<std::string> own;
    std::string caller;
    std::vector<std::string> kludges;  // up to INTL
    std::string orig;                  // zone, net and node in the header
    std::string myaka;
    std::string sender;                // our address in the MSGID
  } cases[] = {
      {{"1:1/1", "2:240/100.7"}, "3:33/3", {"INTL 3:33/3 1:1/1"},
       le16(1) + le16(1) + le16(1), "1:1/1", "1:1/1"},
      {{"1:1/1", "2:240/100.7"}, "2:240/5.0", {"FMPT 7", "INTL 2:240/5 2:240/100"},
       le16(2) + le16(240) + le16(100), "2:240/100", "2:240/100"},
      {{"2:240/100.0"}, "2:240/5.01", {"TOPT 01", "INTL 2:240/5 2:240/100"},
       le16(2) + le16(240) + le16(100), "2:240/100", "2:240/100"},
      {{}, "2:240/5", {"INTL 2:240/5 0:0/0"}, std::string(6, '\0'), "", "0:0/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    run_.settings.address = c.own;
    run_.session.aka = c.caller;
    Packet packet = reply();
    const std::string& header = packet.header;
    // Zone, net and node of the sender are at offsets 34, 20 and 0, joined here in the order of an
    // address.
    EXPECT_EQ(header.substr(34, 2) + header.substr(20, 2) + header.substr(0, 2), c.orig);
    // INTL, MSGID and PID are always expected; with fewer lines the range below, which leaves out
    // the last two, would be invalid.
    ASSERT_GE(packet.kludges.size(), 3u);
    std::vector<std::string> head(packet.kludges.begin(), packet.kludges.end() - 2);
    EXPECT_EQ(head, c.kludges);
    EXPECT_EQ(packet.kludges[head.size()],
              "MSGID: " + c.sender + " " + run_.packet.unique_name);
    EXPECT_EQ(macro_value(run_.macros, kMyAka), c.myaka);
    EXPECT_EQ(run_.our_address, c.sender);
    // For a caller without a point, find gives npos and substr returns the whole address.
    EXPECT_EQ(run_.session.aka, c.caller.substr(0, c.caller.find('.')));
  }
}

TEST_F(PacketTest, PasswordLookup) {
  // The leading keyword is optional and may be in either case. The password is trimmed and put in
  // upper case with its inner blanks kept. Of the two lines for 2:240/6 the first one wins.
  write("pw.cfg",
        "; Passwoerter\r\n"
        "PASSWORD 2:240/5.0   geheim  \r\n"
        "  2:240/6 zwei worte\r\n"
        "2:240/7\r\n"
        "2:240/8geheim\r\n"
        "240/9 ohnezone\r\n"
        "2:240/6 spaeter\r\n"
        "password 3:3/3.5 punkt\r\n"
        "2:240/10 zehn\r\n");
  run_.settings.passwordfile = path("pw.cfg");
  // Point 0 equals no point in the file and in the question, but point 1 is another address.
  // Addresses compare as a whole: the line for 2:240/10 does not answer 2:240/100, nor does
  // "2:240/8geheim" answer 2:240/8.
  struct Case {
    std::string caller;
    std::string password;
  } cases[] = {
      {"2:240/5", "GEHEIM"},       {"2:240/5.0", "GEHEIM"},
      {"2:240/5.1", ""},           {"2:240/6", "ZWEI WORTE"},
      {"2:240/7", ""},             {"2:240/8", ""},
      {"240/9", ""},               {"3:3/3.5", "PUNKT"},
      {"2:240/10.0", "ZEHN"},      {"2:240/10", "ZEHN"},
      {"2:240/100", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caller);
    EXPECT_EQ(look_up_packet_password(run_, c.caller), c.password);
  }
}

TEST_F(PacketTest, SessionPasswordWithoutPasswordFile) {
  run_.session.password = "GeHeim";
  for (const char* value : {"NEIN", "nein"}) {
    SCOPED_TRACE(value);
    run_.settings.passwordfile = value;
    // The session's password keeps its upper and lower case, unlike one from the file.
    EXPECT_EQ(look_up_packet_password(run_, "2:240/5.1"), "GeHeim");
  }
  // Six letters, the NUL and one blank fill the eight bytes.
  EXPECT_EQ(reply().header.substr(26, 8), std::string("GeHeim\0 ", 8));
  run_.session.password.clear();
  EXPECT_EQ(reply().header.substr(26, 8), std::string(8, '\0'));
}

TEST_F(PacketTest, MissingPasswordFileIsReportedAndTheRunGoesOn) {
  run_.settings.passwordfile = path("missing.pw");
  testing::internal::CaptureStdout();
  // The reply is still written, with an empty password field, so an unreadable password file does
  // not end the run.
  EXPECT_EQ(reply().header.substr(26, 8), std::string(8, '\0'));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nErr: 12. Ich kann die Datei " + path("missing.pw") +
                " nicht oeffnen !?!\n");
  EXPECT_NE(log_text().find(" - Datei-Fehler-Nr: 12\r\n"), std::string::npos);
}

TEST_F(PacketTest, LongNamesAreCut) {
  run_.session.sysop = std::string(40, 't');
  // 36 is one character over the width, the smallest length that has to be cut.
  run_.settings.sysop = std::string(36, 'f');
  Packet packet = reply();
  EXPECT_EQ(packet.to, std::string(35, 't'));
  EXPECT_EQ(packet.from, std::string(35, 'f'));
}

TEST_F(PacketTest, TextPacketReusesTheReplyHeader) {
  // The reply stays open, and the text packet is written to a file of its own meanwhile, so both
  // are in progress in the same run.
  Packet first = reply("twit.txt", true);
  EXPECT_EQ(first.body, "Hallo Erika Test,\r\nvon 2:240/100.\r\nTschuess");
  EXPECT_EQ(first.end, "");  // the report goes on later
  std::string reply_path = run_.packet.reply_packet_path;
  write("info.txt", "Zeile @YOURNAME  \r\nLetzte");
  write_text_packet(run_, std::string(80, 's'), path("info.txt"));
  ASSERT_NE(run_.packet.text_packet_path, reply_path);
  EXPECT_EQ(run_.packet.reply_packet_path, reply_path);
  Packet text = parse_packet(read_bytes(host_path(run_.packet.text_packet_path)));
  // The MSGID must carry the unique name of the packet's own file, which is the file name without
  // its ending.
  std::string name = fs::path(host_path(run_.packet.text_packet_path)).stem().string();
  EXPECT_EQ(text.header, first.header);
  EXPECT_EQ(text.to, first.to);
  EXPECT_EQ(text.from, first.from);
  EXPECT_EQ(text.subject, std::string(71, 's'));
  EXPECT_EQ(text.kludges, (std::vector<std::string>{
                              "TOPT 1", "FMPT 7", "INTL 2:240/5 2:240/100",
                              "MSGID: 2:240/100 " + name, "PID: Varnek/2 1.02b"}));
  EXPECT_NE(text.kludges[3], first.kludges[3]);
  // Unlike the reply template, the text goes in as it is: the macro is not replaced and the blanks
  // before the line end stay. Its tearline also names the version and the target.
  EXPECT_EQ(text.body, std::string("Zeile @YOURNAME  \r\nLetzte\r\n--- Varnek/2 V1.02b") +
                           VARNEK_TARGET_TAG + "\r\r\n");
  EXPECT_EQ(text.end, std::string(2, '\0'));
}

// A text far longer than one write goes into its packet whole, in order.
TEST_F(PacketTest, TextPacketCarriesALongTextWhole) {
  // A text packet takes its header and names from the reply, so the reply has to be written first.
  reply("twit.txt", true);
  std::string text_in;
  std::string expected;
  for (int i = 0; i < 4000; ++i) {
    // Every line has its own number, so a lost, doubled or exchanged piece changes the body. The
    // 4000 lines come to 46890 bytes.
    text_in += "Zeile " + std::to_string(i) + "\r\n";
    expected += "Zeile " + std::to_string(i) + "\r\n";
  }
  write("info.txt", text_in + "Ende");
  write_text_packet(run_, "Info", path("info.txt"));
  Packet text = parse_packet(read_bytes(host_path(run_.packet.text_packet_path)));
  EXPECT_EQ(text.body, expected + "Ende\r\n--- Varnek/2 V1.02b" + VARNEK_TARGET_TAG + "\r\r\n");
}

// With CHRS set, the reply and every text packet after it name their
// character set after the other kludges.
TEST_F(PacketTest, CharacterSetKludgeComesLast) {
  run_.settings.chrs = "CP437 2";
  Packet first = reply("twit.txt", true);
  write("info.txt", "Text\r\n");
  write_text_packet(run_, "Info", path("info.txt"));
  Packet text = parse_packet(read_bytes(host_path(run_.packet.text_packet_path)));
  for (const Packet* packet : {&first, &text}) {
    // The six are TOPT, FMPT, INTL, MSGID, PID and CHRS; the assertion protects the two accesses
    // by index below.
    ASSERT_EQ(packet->kludges.size(), 6u);
    EXPECT_EQ(packet->kludges[4], "PID: Varnek/2 1.02b");
    EXPECT_EQ(packet->kludges[5], "CHRS: CP437 2");
  }
  EXPECT_EQ(first.body, "Hallo Erika Test,\r\nvon 2:240/100.\r\nTschuess");
}

// A reply that continues is left open, and the crazy hour's text goes into
// it right after the template.
TEST_F(PacketTest, ContinuedReplyTakesTheCrazyHourText) {
  write("crazy.txt", "Crazy: @CHFILES\r\n");
  run_.settings.crazytemplate = path("crazy.txt");
  run_.crazy = CrazyHourState{true, 2.0, 1.0, 1.0};
  new_packet_path(run_);
  write_reply_packet(run_, path("twit.txt"), true);
  apply_crazy_hour(run_);
  append_crazy_template(run_);
  ASSERT_TRUE(run_.packet.reply.in_progress());
  Packet packet = parse_packet(read_bytes(run_.packet.reply.temp_host));
  EXPECT_EQ(packet.body.substr(packet.body.find("Tschuess")),
            "TschuessCrazy:       20\r\n");
}

TEST_F(PacketTest, ExistingPacketIsNeverReplaced) {
  // The names the next draws would give now and in the next two seconds.
  int64_t now = epoch_seconds();
  std::vector<std::string> taken;
  // Writing the files takes time, so the first names of three successive seconds are occupied,
  // enough for the clock to move on before the reply draws its own.
  for (int64_t second = now; second <= now + 2; ++second) {
    int32_t counter = 0;
    taken.push_back(path(unique_name_at(1, second, counter) + ".pkt"));
    write(fs::path(taken.back()).filename().string(), "OLD");
  }
  reply();
  for (const std::string& old : taken) {
    SCOPED_TRACE(old);
    // The paths are compared in host form, because the packet path is built with a backslash.
    EXPECT_NE(host_path(run_.packet.reply_packet_path), old);
    EXPECT_EQ(read_bytes(old), "OLD");
  }
}

TEST_F(PacketTest, FailuresEndTheRun) {
  // A packet left unfinished (here: a template that cannot be opened) is
  // not found under its name, and no temporary of it stays behind.
  new_packet_path(run_);
  EXPECT_EXIT(write_reply_packet(run_, path("missing.txt"), false),
              ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"twit.txt", "varnek.log"}));
  // A packet that cannot take its text is never passed on as written.
  new_packet_path(run_);
  EXPECT_EXIT((limit_file_size(100), write_reply_packet(run_, path("twit.txt"), false)),
              ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"twit.txt", "varnek.log"}));
  // A packet directory that does not exist.
  run_.settings.pktpath = path("nowhere") + "\\";
  EXPECT_EXIT(reply(),
              ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  EXPECT_EXIT(write_text_packet(run_, "Info", path("twit.txt")),
              ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  // Each failure names its file by its number: the template, the reply
  // packet that cannot be created and the text packet (the one that cannot
  // take its text cannot write to the log either).
  std::vector<std::string> numbers;
  const std::string log = log_text();
  constexpr char kNumberHead[] = "Datei-Fehler-Nr: ";
  for (std::size_t at = log.find(kNumberHead); at != std::string::npos;
       at = log.find(kNumberHead, at + 1)) {
    numbers.push_back(log.substr(at + sizeof kNumberHead - 1, 2));
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{" 6", " 5", "22"})) << log;
}
