// End-to-end: a packet on the response list is whole or absent, whatever ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "packet_checks.h"
#include "served_fixture.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using served::ServedCall;

// A served call as the fixture builds it.
class PacketSafetyE2E : public ServedCall {};

// What PKT holds: every entry a finished packet (a regular .pkt file),
// nothing else (no temporary, no reserved name).
void expect_only_finished_packets(const Scratch& s) {
  for (const fs::directory_entry& entry : fs::directory_iterator(s.path("PKT"))) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry.path()))) << name;
    EXPECT_EQ(name.size(), 12u) << name;
    EXPECT_EQ(entry.path().extension(), ".pkt") << name;
  }
}

// A call that answers "*.ZIP" with many files of a deep area and long
// descriptions, plus a mail of its own (SENDMAIL): a run takes a while and
// writes two packets.
class BusyCallE2E : public ServedCall {
 protected:
  void SetUp() override {
    ServedCall::SetUp();
    std::vector<served::Entry> entries;
    for (int n = 1; n <= kFiles; ++n) {
      std::string name = "F" + std::to_string(1000 + n) + ".ZIP";
      entries.push_back({name, 1, std::string(200, 'd')});
      file("AREA/" + name, 10);
    }
    write_set("HD", {{"AREA\\", "", 1}}, entries);
    s_.write("INFO.TXT", "Info-Text\r\n");
    config_ = {"SENDMAIL INFO.TXT", "KLIMITFILES * 1000", "KLIMITKILOBYTE * 100000",
               "KLIMITMINUTEN * 1000"};
    write_call({"*.ZIP"});
  }
  static constexpr int kFiles = 50;
};

TEST_F(BusyCallE2E, KilledRunsNeverListAHalfPacketAndTheNextCallWorks) {
  // How long a whole run takes here, to kill the others anywhere in it.
  auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(s_.varnek({"call.srf", "1"}).exit_code, 0);
  auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - begin).count();
  std::mt19937 random(20261220);
  std::uniform_int_distribution<long> delay(0, std::max<long>(2000, whole));
  constexpr int kRuns = 120;
  int listed_present = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::filesystem::remove(s_.path("call.rsp"));
    pid_t pid = packets::start_varnek(s_, {"call.srf", "1"}, "out.txt");
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(pid, SIGKILL);
    wait_for_exit(pid);
    if (s_.exists("call.rsp")) listed_present += packets::expect_whole_or_absent(s_.read("call.rsp"));
  }
  // The next call clears what the killed runs left, and works.
  ProgramResult r = s_.varnek({"call.srf", "1"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(packets::expect_whole_or_absent(s_.read("call.rsp")), 2);
  expect_only_finished_packets(s_);
  RecordProperty("listed_packets_present_after_kill", listed_present);
}

TEST_F(BusyCallE2E, FatalEndsAfterTheListWasBegunLeaveNoHalfPacket) {
  struct Case {
    const char* what;
    const char* removed;    // a file taken away for the run
    const char* file_size;  // a file size limit for the run
    const char* console;
  } cases[] = {
      {"missing footer", "FOOTER.TXT", nullptr, "\nErr: 11. Ich kann die Datei FOOTER.TXT"},
      {"vanished path index", "HD.PTH", nullptr, "\nErr: 1. Ich kann die Datei HD.PTH"},
      // The report rows make the packet outgrow the limit; the list and
      // the log stay below it.
      {"packet write fails", nullptr, "--fsize=9000", "\nErr: 5. Ich kann die Datei PKT\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string keep = c.removed ? s_.read(c.removed) : "";
    if (c.removed) fs::remove(s_.path(c.removed));
    s_.write("VARNEK.LOG", "");
    ProgramResult r = c.file_size
                          ? s_.run("prlimit", {c.file_size, varnek_path(), "call.srf", "1"})
                          : s_.varnek({"call.srf", "1"});
    EXPECT_EQ(r.exit_code, 15) << r.out;
    EXPECT_NE(r.out.find(c.console), std::string::npos) << r.out;
    // The list names the reply packet and the mail; only the mail, which
    // was complete, is there.
    std::string list = s_.read("call.rsp");
    Lines named = packets::listed_packets(list);
    ASSERT_EQ(named.size(), 2u) << list;
    EXPECT_FALSE(fs::exists(fs::symlink_status(named[0]))) << named[0];
    EXPECT_EQ(packets::expect_whole_or_absent(list), 1);
    expect_only_finished_packets(s_);
    if (c.removed) s_.write(c.removed, keep);
    ProgramResult next = s_.varnek({"call.srf", "1"});
    ASSERT_EQ(next.exit_code, 0) << next.out;
    EXPECT_EQ(packets::expect_whole_or_absent(s_.read("call.rsp")), 2);
    for (const std::string& path : packets::listed_packets(s_.read("call.rsp"))) fs::remove(path);
    fs::remove_all(s_.path("PKT"));
    s_.make_dir("PKT");
  }
}

// The 8-character names task 1 draws in one second, in order (the
// generator seeded per digit with the second, the position and the count
// of digits drawn).
Lines names_of_second(long long second, int count) {
  Lines names;
  int drawn = 0;
  for (int n = 0; n < count; ++n) {
    std::string name = "0";
    for (int position = 1; position <= 7; ++position) {
      std::srand(static_cast<unsigned>(second + position + drawn));
      ++drawn;
      name += static_cast<char>('0' + std::rand() % 10);
    }
    names.push_back(name);
  }
  return names;
}

long long local_epoch(int year, int month, int day, int hour, int minute, int second) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  when.tm_isdst = -1;
  return static_cast<long long>(std::mktime(&when));
}

constexpr char kFrozen[] = "2026-12-20 10:00:00";

TEST_F(PacketSafetyE2E, NamesHeldByLinksOrDirectoriesAreSkippedNeverWrittenThrough) {
  Lines names = names_of_second(local_epoch(2026, 12, 20, 10, 0, 0), 4);
  s_.write("VICTIM.TXT", "VICTIM");
  fs::create_symlink(s_.path("VICTIM.TXT"), s_.path("PKT/" + names[0] + ".pkt"));
  fs::create_symlink(s_.path("GONE.TXT"), s_.path("PKT/" + names[1] + ".pkt"));
  s_.make_dir("PKT/" + names[2] + ".pkt");
  write_call({"NOPE.ZIP"});
  ProgramResult r = s_.varnek({"call.srf", "1"}, kFrozen);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines lines = response();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "^" + host("PKT/" + names[3] + ".pkt"));
  EXPECT_TRUE(packets::is_complete(reply_bytes()));
  EXPECT_EQ(s_.read("VICTIM.TXT"), "VICTIM");
  EXPECT_FALSE(s_.exists("GONE.TXT"));
  EXPECT_TRUE(s_.list("PKT/" + names[2] + ".pkt").empty());
}

TEST(PacketNamesE2E, OneHundredTenCallsOfATaskInOneFrozenSecondEachGetTheirOwnPacket) {
  Scratch s;
  test_system::MinimalSystem system;
  system.header_text = "KOPF @YOURNAME\r\n";
  test_system::write_system(s, system);
  constexpr int kCalls = 110;
  constexpr int kAtOnce = 10;
  for (int call = 0; call < kCalls; ++call) {
    std::string n = std::to_string(call);
    test_system::Caller caller;
    caller.sysop = "Anrufer " + n;
    caller.response_list = "rsp" + n + ".lst";
    s.write("call" + n + ".srf", test_system::session_text(caller));
  }
  s.write("call.req", "NOPE.ZIP\r\n");
  for (int first = 0; first < kCalls; first += kAtOnce) {
    std::vector<pid_t> running;
    for (int call = first; call < first + kAtOnce; ++call) {
      std::string n = std::to_string(call);
      running.push_back(
          packets::start_varnek(s, {"call" + n + ".srf", "1"}, "out" + n + ".txt", kFrozen));
    }
    for (std::size_t i = 0; i < running.size(); ++i) {
      EXPECT_EQ(wait_for_exit(running[i]), 0) << s.read("out" + std::to_string(first + i) + ".txt");
    }
  }
  std::set<std::string> packets_seen;
  for (int call = 0; call < kCalls; ++call) {
    SCOPED_TRACE("call " + std::to_string(call));
    std::string list = s.read("rsp" + std::to_string(call) + ".lst");
    Lines named = packets::listed_packets(list);
    ASSERT_EQ(named.size(), 1u) << list;
    EXPECT_EQ(packets::expect_whole_or_absent(list), 1);
    EXPECT_NE(packets::read_file(named[0]).find("KOPF Anrufer " + std::to_string(call) + "\r\n"),
              std::string::npos);
    packets_seen.insert(named[0]);
  }
  EXPECT_EQ(packets_seen.size(), static_cast<std::size_t>(kCalls));
  EXPECT_EQ(s.list("PKT").size(), static_cast<std::size_t>(kCalls));
  expect_only_finished_packets(s);
}

// The kludge lines a reply of ours begins with; nothing else in a packet
// may begin with ^A.
bool is_our_kludge(const std::string& line) {
  for (const char* head : {"\x01INTL ", "\x01" "FMPT ", "\x01TOPT ", "\x01MSGID: ",
                           "\x01PID: ", "\x01" "CHRS: "}) {
    if (line.rfind(head, 0) == 0) return true;
  }
  return false;
}

// A caller's control characters (a lone CR, ^A, the others below 0x20 but
// tab) in a request line, in the Sysop name (which reaches the reply
// through @YOURNAME and the to-name) and in the point of the AKA (which
// reaches the TOPT and INTL lines) become blanks: no line of the packet
// but our kludges begins with ^A, none of them holds a CR, and the log's
// only control characters are its line ends.
TEST_F(PacketSafetyE2E, CallerControlCharactersNeverStartALineOfOurs) {
  const char controls[] = {'\r', '\x01', '\x02', '\x07', '\x0B', '\x0C', '\x1B', '\x1F'};
  for (char control : controls) {
    SCOPED_TRACE(static_cast<int>(control));
    const std::string c(1, control);
    s_.write("HEADER.TXT", "KOPF @YOURNAME\r\n");
    write_call({"X" + c + "\x01" "FLAGS DIR HUB"});
    s_.write("call.srf", "SYSOP Kurt" + c + "\x01" "FLAGS SYSOP\r\nAKA 2:240/5.7" + c +
                             "\x01" "FLAGS AKA\r\nBAUD 33600\r\nREQUESTLIST call.req\r\n"
                             "RESPONSELIST call.rsp\r\nREMOTESTATUS UNPROTECTED\r\n"
                             "SYSTEMSTATUS LISTED\r\n");
    std::error_code ignored;
    fs::remove(s_.path("VARNEK.LOG"), ignored);
    ASSERT_EQ(s_.varnek({"call.srf", "1"}).exit_code, 0);
    const std::string packet = reply_bytes();
    ASSERT_GT(packet.size(), served::kHeaderSize);
    // The to-name is the Sysop's, cleaned.
    std::size_t to_end = packet.find('\0', served::kHeaderSize);
    ASSERT_NE(to_end, std::string::npos);
    EXPECT_EQ(packet.substr(served::kHeaderSize, to_end - served::kHeaderSize),
              "Kurt  FLAGS SYSOP");
    // The text: our kludge lines, then lines that hold no ^A at all.
    std::size_t text_at = to_end + 1;
    for (int field = 0; field < 2; ++field) text_at = packet.find('\0', text_at) + 1;
    std::string text = packet.substr(text_at);
    std::vector<std::string> lines;
    for (std::size_t at = 0, cr; (cr = text.find('\r', at)) != std::string::npos; at = cr + 1) {
      lines.push_back(text.substr(at, cr - at));
    }
    bool in_kludges = true;
    for (const std::string& line : lines) {
      if (in_kludges && !line.empty() && line[0] == '\x01') {
        EXPECT_TRUE(is_our_kludge(line)) << line;
        continue;
      }
      in_kludges = false;
      EXPECT_EQ(line.find('\x01'), std::string::npos) << line;
    }
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\x01TOPT 7  FLAGS AKA"), lines.end());
    EXPECT_NE(text.find("KOPF Kurt  FLAGS SYSOP\r"), std::string::npos) << text;
    EXPECT_NE(text.find("  -->  X  FLAGS DIR HUB\r"), std::string::npos) << text;
    // Of the log's control characters, only its CR LF line ends are left.
    std::string log = s_.read("VARNEK.LOG");
    ASSERT_FALSE(log.empty());
    for (std::size_t at = 0; at < log.size(); ++at) {
      unsigned char byte = static_cast<unsigned char>(log[at]);
      if (byte >= 0x20) continue;
      bool line_end = (byte == '\r' && at + 1 < log.size() && log[at + 1] == '\n') ||
                      (byte == '\n' && at > 0 && log[at - 1] == '\r');
      EXPECT_TRUE(line_end) << "byte " << int{byte} << " at " << at;
    }
    EXPECT_NE(log.find("Request von Kurt  FLAGS SYSOP 2:240/5.7  FLAGS AKA\r\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("(Frec) X  FLAGS DIR HUB\r\n"), std::string::npos) << log;
  }
}

}  // namespace
