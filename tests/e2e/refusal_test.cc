// End-to-end tests of refused calls: twits, slow callers, no-request hours.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"
#include "test_system.h"

namespace {

constexpr char kTag[] = VARNEK_TARGET_TAG;
// The two fixed headers before the first name. The message header begins at offset 58 and ends
// with a date field of 20 bytes at 72, so the to-name starts at 92.
constexpr std::size_t kHeaderSize = 92;
// Day, month, hour, minute and second are all below 10, so a lost leading zero in a date or time
// shows up.
constexpr char kMoment[] = "2026-03-05 07:04:09";  // a Thursday

// Operator files shared by every case; extra lines go to the end of the
// configuration.
void write_system(const Scratch& s, const std::string& extra_config) {
  test_system::MinimalSystem system;
  system.files = test_system::lower_case_files();
  system.sysop = "Otto Operator";
  // The minimum speed applies in every test here, so a Caller needs at least 9600 baud, or no BAUD
  // line, unless the test is about slow callers.
  system.config = "MINSPEED 9600\r\nTWITTEMPLATE twit.txt\r\nSLOWTEMPLATE slow.txt\r\n"
                  "NOREQTEMPLATE noreq.txt\r\n" + extra_config;
  system.header_text = "Report\r\n";
  system.footer_text = "Ende\r\n";
  test_system::write_system(s, system);
  // Three details matter to kTwitBody: the blanks before the first line end are dropped, @LIFILES
  // expands to nothing and leaves "Limit:.", and the last line has no line end.
  s.write("twit.txt", "Hallo @YOURNAME,   \r\ndu bist gesperrt.\r\nLimit:@LIFILES.\r\nTschuess");
  s.write("slow.txt", "Mindestens @MINBAUD Baud, du hast @YOURBAUD.\r\n");
  s.write("noreq.txt", "Keine Requests um @TIME  \r\nLimit:@LIKILOB.\r\n");
  s.write("req.txt", "");
}

// With these defaults a caller is served, as 28800 is above the minimum speed. A test changes only
// the field it is about.
struct Caller {
  std::string sysop = "Erika Test";
  std::string aka = "2:999/5";
  std::string baud = "28800";  // empty: no BAUD line
  std::string mailer;          // empty: no MAILER line
};

void write_session(const Scratch& s, const Caller& caller,
                   const std::string& responselist = "resp.lst") {
  // The session gives the address with a domain, while the log and the packet are expected to show
  // it without one.
  std::string text = "SYSOP " + caller.sysop + "\r\nAKA " + caller.aka +
                     "@fidonet\r\n";
  if (!caller.baud.empty()) text += "BAUD " + caller.baud + "\r\n";
  if (!caller.mailer.empty()) text += "MAILER " + caller.mailer + "\r\n";
  text += "REQUESTLIST req.txt\r\nRESPONSELIST " + responselist +
          "\r\nREMOTESTATUS UNPROTECTED\r\nSYSTEMSTATUS LISTED\r\n";
  s.write("call.srf", text);
}

// Reads two bytes, low byte first: EA 07 gives 234 + 7 * 256 = 2026. The casts keep bytes from
// 0x80 up from turning negative where char is signed. The caller makes sure that offset + 1 lies
// inside the bytes.
int u16(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

// Takes the text up to the next NUL from at on; at moves past the NUL.
std::string take_c_string(const std::string& bytes, std::size_t& at) {
  std::size_t end = bytes.find('\0', at);
  // Without a NUL the rest of the bytes is taken, and at ends one past the size. Callers must
  // check at before they use it again, since substr throws for a start beyond the end.
  if (end == std::string::npos) end = bytes.size();
  std::string text = bytes.substr(at, end - at);
  at = end + 1;
  return text;
}

struct Packet {
  std::string header, to, from, subject;
  std::vector<std::string> kludges;  // each with its 0x01 and CR
  std::string body;                  // up to the NUL that ends the text
  std::string after_text;            // what follows that NUL
};

// The fields have no lengths of their own, so they must be taken in stored order: to, from,
// subject, text. Each call moves at on to the next one.
Packet parse_packet(const std::string& bytes) {
  Packet p;
  p.header = bytes.substr(0, kHeaderSize);
  std::size_t at = kHeaderSize;
  p.to = take_c_string(bytes, at);
  p.from = take_c_string(bytes, at);
  p.subject = take_c_string(bytes, at);
  std::string text = take_c_string(bytes, at);
  // If the text had no closing NUL, at now lies beyond the end, and substr would throw without
  // this check.
  p.after_text = at < bytes.size() ? bytes.substr(at) : "";
  std::size_t pos = 0;
  // Kludge lines count only at the start of the text. The first line without 0x01 begins the body,
  // so a kludge further down would stay in the body and fail the comparison there.
  while (pos < text.size() && text[pos] == '\x01') {
    std::size_t end = text.find('\r', pos);
    p.kludges.push_back(text.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  p.body = text.substr(pos);
  return p;
}

// What a refusal must have left behind.
struct Refusal {
  Caller caller;
  std::string faketime = kMoment;
  // Compared word for word with the log line, so the spelling has to be the one the program
  // writes.
  std::string reason;
  std::string body;  // the expanded template as stored
};

// The address split into the part without point and its point text.
void split_point(const std::string& aka, std::string& node, std::string& point) {
  // "2:999/5.1" gives node "2:999/5" and point "1". Without a dot the whole address is the node
  // and the point is empty.
  std::size_t dot = aka.find('.');
  node = aka.substr(0, dot);
  point = dot == std::string::npos ? "" : aka.substr(dot + 1);
}

// zone:net/node of an address without point.
struct Numbers {
  int zone = 0, net = 0, node = 0;
};
// "2:999/5" gives 2, 999 and 5. The address needs both the colon and the slash, or stoi gets text
// that is not the number meant.
Numbers address_numbers(const std::string& node) {
  std::size_t colon = node.find(':');
  std::size_t slash = node.find('/');
  return {std::stoi(node.substr(0, colon)),
          std::stoi(node.substr(colon + 1, slash - colon - 1)),
          std::stoi(node.substr(slash + 1))};
}

void expect_packet(const std::string& bytes, const std::string& name,
                   const Refusal& e) {
  // Must come before parse_packet, whose reads need a full header. A failure here leaves only this
  // function; the calling test goes on.
  ASSERT_GT(bytes.size(), kHeaderSize);
  Packet p = parse_packet(bytes);
  std::string node, point;
  split_point(e.caller.aka, node, point);
  Numbers dest = address_numbers(node);
  EXPECT_EQ(u16(p.header, 0), 100);   // origin node
  EXPECT_EQ(u16(p.header, 2), dest.node);
  // Year, month and day are fixed numbers, so each faketime given to a Refusal has to lie on 5
  // March 2026. Only the clock time may differ.
  EXPECT_EQ(u16(p.header, 4), 2026);
  EXPECT_EQ(u16(p.header, 6), 2);     // March counts from 0
  EXPECT_EQ(u16(p.header, 8), 5);
  EXPECT_EQ(u16(p.header, 10), std::stoi(e.faketime.substr(11, 2)));
  EXPECT_EQ(u16(p.header, 12), std::stoi(e.faketime.substr(14, 2)));
  EXPECT_EQ(u16(p.header, 18), 2);    // packet type
  EXPECT_EQ(u16(p.header, 20), 240);
  EXPECT_EQ(u16(p.header, 22), dest.net);
  EXPECT_EQ(p.header.substr(26, 8), std::string(8, '\0'));  // no password
  EXPECT_EQ(u16(p.header, 34), 2);
  EXPECT_EQ(u16(p.header, 36), dest.zone);
  EXPECT_EQ(u16(p.header, 52), 0);    // points travel in kludges
  EXPECT_EQ(u16(p.header, 58), 2);    // message type
  EXPECT_EQ(u16(p.header, 68), 0x81);
  // The field is filled exactly: 9 characters of date, 2 blanks, 8 of time and the closing NUL
  // make 20.
  EXPECT_EQ(p.header.substr(72, 20),
            "05 Mar 26  " + e.faketime.substr(11) + std::string(1, '\0'));
  EXPECT_EQ(p.to, e.caller.sysop);
  EXPECT_EQ(p.from, "Otto Operator");
  EXPECT_EQ(p.subject, "Dein Filerequest");
  // The vectors are compared in order, so the sequence of the kludge lines is checked as well as
  // their text.
  std::vector<std::string> kludges;
  // Caller 2:999/5.1 gets "TOPT 1" first, and the INTL line then names 2:999/5 without the point.
  if (!point.empty() && point != "0") kludges.push_back("\x01TOPT " + point + "\r");
  kludges.push_back("\x01INTL " + node + " 2:240/100\r");
  // The serial of the message is the packet's own file name without ".pkt", which ties the two
  // together.
  kludges.push_back("\x01MSGID: 2:240/100 " + name.substr(0, 8) + "\r");
  kludges.push_back("\x01PID: Varnek/2 1.02b\r");
  EXPECT_EQ(p.kludges, kludges);
  // The tearline follows the template directly. A template that ends with a line end therefore
  // gets an empty line before it, and one without does not.
  EXPECT_EQ(p.body, e.body + "\r\n--- Varnek/2\r\r\n");
  EXPECT_EQ(p.after_text, std::string(2, '\0'));
}

// Gives the complete log of a refused call with its times masked. As it is compared for equality,
// any further line, such as a second reason, fails the test. The lines keep their CR because only
// the LF is split off.
std::vector<std::string> refusal_log(const Refusal& e) {
  std::vector<std::string> lines = {
      "+ DD.MM.YY HH:MM:SS - Varnek V1.02b" + std::string(kTag) + " Gamma Begin\r",
      ": DD.MM.YY HH:MM:SS - Request von " + e.caller.sysop + " " + e.caller.aka +
          "\r"};
  if (!e.caller.mailer.empty()) {
    lines.push_back("+ DD.MM.YY HH:MM:SS - Mailer: " + e.caller.mailer + "\r");
  }
  std::string baud = e.caller.baud.empty() ? "0" : e.caller.baud;
  lines.push_back(": DD.MM.YY HH:MM:SS - OurAka 2:240/100 Baud " + baud + "\r");
  lines.push_back("+ DD.MM.YY HH:MM:SS - " + e.reason + "\r");
  lines.push_back("+ DD.MM.YY HH:MM:SS - Varnek V1.02b" + std::string(kTag) +
                  " Gamma End\r");
  lines.push_back("\r");
  return lines;
}

// Runs the call and checks exit code, response list, packet and log.
void expect_refusal(const Scratch& s, const Refusal& e,
                    const std::string& list_before = "",
                    const std::string& mark = "^") {
  write_session(s, e.caller);
  // Lines already in the list must still stand before the new one afterwards.
  if (!list_before.empty()) s.write("resp.lst", list_before);
  ProgramResult r = s.varnek({"call.srf", "1"}, e.faketime);
  // The exit codes tell the outcomes apart: 5 for a refused call, 0 for a served one and 15 for a
  // fatal end.
  EXPECT_EQ(r.exit_code, 5) << r.out;
  std::vector<std::string> packets = s.list("pkt");
  // Needs a scratch directory in which no call has run yet, since an earlier call would leave its
  // packet and its log lines behind.
  ASSERT_EQ(packets.size(), 1u);
  const std::string& name = packets[0];
  EXPECT_EQ(name.size(), 12u);
  EXPECT_EQ(name[0], '0');  // task 1
  EXPECT_EQ(name.substr(8), ".pkt");
  EXPECT_EQ(s.read("resp.lst"), list_before + mark + s.path("pkt/" + name) + "\r\n");
  expect_packet(s.read("pkt/" + name), name, e);
  EXPECT_EQ(split_lines(mask_log_times(s.read("VARNEK.LOG"))), refusal_log(e));
  // The log's own date and time, to the minute (the clock runs on from
  // the moment given).
  const std::string& at = e.faketime;  // "YYYY-MM-DD hh:mm:ss"
  // "2026-03-05 07:04:09" becomes "05.03.26 07:04:". It is looked for at offset 2, behind the mark
  // and the blank that begin a log line.
  std::string stamp = at.substr(8, 2) + "." + at.substr(5, 2) + "." + at.substr(2, 2) + " " +
                      at.substr(11, 5) + ":";
  EXPECT_EQ(s.read("VARNEK.LOG").substr(2, stamp.size()), stamp);
  bool noreq = e.reason == "Event kein Request";
  // Compares two truth values, so the console line must be there for the no-request hours and must
  // be missing for the other reasons.
  EXPECT_EQ(r.out.find("\nEvent kein Request...\n") != std::string::npos, noreq);
}

// Runs the call and checks that it is served.
void expect_admitted(const Scratch& s, const Caller& caller,
                     const std::string& faketime = kMoment) {
  write_session(s, caller);
  ProgramResult r = s.varnek({"call.srf", "1"}, faketime);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  std::string log = s.read("VARNEK.LOG");
  // The whole log is searched, so the directory must not hold the log of an earlier refusal.
  for (const char* reason : {" - Twituser", " - Zu niedriege", " - Event kein"}) {
    EXPECT_EQ(log.find(reason), std::string::npos) << log;
  }
  EXPECT_EQ(r.out.find("Event kein Request..."), std::string::npos);
}

// The last template line has no line end and keeps none.
const char kTwitBody[] =
    "Hallo Erika Test,\r\ndu bist gesperrt.\r\nLimit:.\r\nTschuess";

}  // namespace

TEST(RefusalE2E, TwitByNameIsRefusedBeforeItsSpeed) {
  Scratch s;
  write_system(s, "TWITNAME Erika Test\r\n");
  Refusal e;
  e.caller.baud = "2400";  // also too slow: only the twit reason counts
  e.reason = "Twituser";
  e.body = kTwitBody;
  expect_refusal(s, e, "C:\\OLD.ZIP\r\n");  // the list is appended to
}

// An address is refused when it begins with the part of the pattern before its wildcard tail.
// Without a tail the entry is a plain prefix, which is why "2:999/5" also catches 2:999/50.
TEST(RefusalE2E, TwitByEachAddressTail) {
  struct Case {
    std::string twitaka, aka;
  } cases[] = {
      {"2:*/*.*", "2:240/7"},
      {"2:999/*.*", "2:999/5.1"},
      {"2:999/5.*", "2:999/5.3"},
      {"2:999/5", "2:999/50"},
      {"", "2:999/5"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twitaka + " / " + c.aka);
    // The patterns hold slashes and stars, so the directories are told apart by a running number.
    Scratch s("RefusalE2E.TwitByEachAddressTail_" + std::to_string(++number));
    write_system(s, "TWITAKA " + c.twitaka + "\r\n");
    Refusal e;
    e.caller.aka = c.aka;
    e.reason = "Twituser";
    e.body = kTwitBody;
    expect_refusal(s, e);
  }
}

// The slash before the star is compared too, so net 9990 is not net 999. "2:999/5.*" asks for a
// point and passes over 2:999/5 itself. In "2:*" the star is no wildcard.
TEST(RefusalE2E, AddressesOutsideTheTwitPatternsAreServed) {
  struct Case {
    std::string twitaka, aka;
  } cases[] = {
      {"2:999/*.*", "2:9990/5"},
      {"2:999/5.*", "2:999/5"},
      {"2:*", "2:999/5"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twitaka + " / " + c.aka);
    Scratch s("RefusalE2E.AddressesOutside_" + std::to_string(++number));
    write_system(s, "TWITAKA " + c.twitaka + "\r\n");
    Caller caller;
    caller.aka = c.aka;
    expect_admitted(s, caller);
  }
}

TEST(RefusalE2E, TwitByMailerPrefixInAnyCase) {
  Scratch s;
  write_system(s, "TWITMAILER xymail\r\n");
  Refusal e;
  e.caller.mailer = "XyMail 2.26";
  e.reason = "Twituser";
  e.body = kTwitBody;
  expect_refusal(s, e);

  // A second directory is needed because the log in the first already holds the "Twituser" line
  // that expect_admitted must not find.
  Scratch other("RefusalE2E.TwitByMailerPrefix_other");
  write_system(other, "TWITMAILER xymail\r\n");
  Caller caller;
  // The entry has to match from the start of the mailer's name; further inside it does not count.
  caller.mailer = "Mail XyMail";
  expect_admitted(other, caller);
}

// This caller is a twit and, with 2400 baud, too slow as well, yet is served. In the next test a
// favoured caller who is no twit is refused for the same speed.
TEST(RefusalE2E, FavouredTwitIsServedEvenWhenSlow) {
  Scratch s;
  write_system(s, "TWITNAME Erika Test\r\nGOODNAME erika test\r\n");
  Caller caller;
  caller.baud = "2400";
  expect_admitted(s, caller);
}

TEST(RefusalE2E, SlowCallerIsRefusedFavouredOrNot) {
  for (std::string extra : {"", "GOODAKA 2:999/*.*\r\n"}) {
    SCOPED_TRACE(extra);
    Scratch s(extra.empty() ? "RefusalE2E.Slow_plain" : "RefusalE2E.Slow_good");
    write_system(s, extra);
    Refusal e;
    e.caller.baud = "2400";
    e.reason = "Zu niedriege Baudrate";
    e.body = "Mindestens 9600 Baud, du hast 2400.\r\n";
    expect_refusal(s, e);
  }
}

// The speed has to be below the minimum to be refused, so exactly 9600 passes. A missing BAUD line
// does not count as too slow.
TEST(RefusalE2E, CallerAtTheMinimumOrWithoutBaudLineIsServed) {
  for (std::string baud : {"9600", ""}) {
    SCOPED_TRACE(baud);
    Scratch s("RefusalE2E.MinimumSpeed_" + (baud.empty() ? "none" : baud));
    write_system(s, "");
    Caller caller;
    caller.baud = baud;
    expect_admitted(s, caller);
  }
}

// The last minute belongs to the span as a whole: with an end of 23:59 a call at 23:59:59 is still
// refused.
TEST(RefusalE2E, NoRequestHoursRefuseFromFirstToLastMinute) {
  for (std::string clock : {"22:00:00", "23:15:30", "23:59:59"}) {
    SCOPED_TRACE(clock);
    Scratch s("RefusalE2E.NoRequest_" + clock.substr(0, 2) + clock.substr(3, 2));
    write_system(s, "NOREQTIME 1 22:00 23:59\r\n");
    Refusal e;
    e.faketime = "2026-03-05 " + clock;
    e.reason = "Event kein Request";
    e.body = "Keine Requests um " + clock + "\r\nLimit:.\r\n";
    expect_refusal(s, e);
  }
}

// One second before the start and midnight right after the last minute are both outside. The third
// case lies inside the hours and is served only because the caller is favoured.
TEST(RefusalE2E, OutsideNoRequestHoursOrFavouredIsServed) {
  struct Case {
    std::string extra, clock;
  } cases[] = {
      {"", "21:59:59"},
      {"", "00:00:00"},
      {"GOODNAME ERIKA TEST\r\n", "22:30:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra + c.clock);
    Scratch s("RefusalE2E.OutsideNoRequest_" + c.clock.substr(0, 2) +
              (c.extra.empty() ? "" : "_good"));
    write_system(s, "NOREQTIME 1 22:00 23:59\r\n" + c.extra);
    expect_admitted(s, Caller{}, "2026-03-05 " + c.clock);
  }
}

TEST(RefusalE2E, BinkdListsTheRefusalPacketForDeletion) {
  Scratch s;
  // This MAILER line belongs to the configuration and selects the mark in the list. The log line
  // about a mailer comes from the session, which names none here, so none is expected.
  write_system(s, "MAILER binkd\r\nTWITNAME ERIKA TEST\r\n");
  Refusal e;
  e.reason = "Twituser";
  e.body = kTwitBody;
  expect_refusal(s, e, "", "=");
}

TEST(RefusalE2E, ResponseListThatCannotBeOpenedDoesNotStopTheRefusal) {
  Scratch s;
  write_system(s, "TWITNAME ERIKA TEST\r\n");
  // The directory does not exist, so the list cannot be created. expect_refusal reads the list
  // back and cannot be used here; the packet and the log are checked directly instead.
  write_session(s, Caller{}, "missing/resp.lst");
  ProgramResult r = s.varnek({"call.srf", "1"}, kMoment);
  EXPECT_EQ(r.exit_code, 5);
  std::vector<std::string> packets = s.list("pkt");
  ASSERT_EQ(packets.size(), 1u);
  Refusal e;
  e.reason = "Twituser";
  e.body = kTwitBody;
  expect_packet(s.read("pkt/" + packets[0]), packets[0], e);
  // The log is the same as for any other refusal, without a line about the list.
  EXPECT_EQ(split_lines(mask_log_times(s.read("VARNEK.LOG"))), refusal_log(e));
  EXPECT_FALSE(s.exists("missing"));
}

// A refusal template that cannot be opened ends the run; the fatal exit
// counts the log and the refusal packet it was being copied into.
TEST(RefusalE2E, MissingRefusalTemplateIsFatalWithThePacketCounted) {
  Scratch s;
  write_system(s, "TWITNAME ERIKA TEST\r\n");
  // Has to come after write_system, which writes the template.
  std::filesystem::remove(s.path("twit.txt"));
  write_session(s, Caller{});
  ProgramResult r = s.varnek({"call.srf", "1"}, kMoment);
  EXPECT_EQ(r.exit_code, 15);
  const std::string tail =
      "\nErr: 6. Ich kann die Datei TWIT.TXT nicht oeffnen !?!\n"
      "Anzahl der geschlossenen Files = 2\n";
  // Guards the subtraction in the next check: output shorter than the tail would wrap it to a huge
  // start position.
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  std::string log = mask_log_times(s.read("VARNEK.LOG"));
  EXPECT_NE(log.find("! DD.MM.YY HH:MM:SS - Datei-Fehler-Nr:  6\r\n"), std::string::npos) << log;
}
