// crashmail tosses every kind of packet varnek writes into a *.MSG netmail area.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "answering_system.h"
#include "peer_support.h"

namespace {

namespace fs = std::filesystem;

// Runs varnek twice in one answering system, once for a normal caller and once for a caller on the
// twit list, and collects the packets named in each response list. Every packet is parsed
// directly, shown with pktview and then tossed by crashmail in a directory of its own. The message
// crashmail stored is compared with the one varnek wrote, so an error in the packet format shows
// up as a difference between the two.
constexpr int kRunLimitSeconds = 30;
constexpr char kCaller[] = "Erika Test";
constexpr char kTwit[] = "Rolf Raffke";
constexpr char kRefusalHeading[] =
    "\xFE Der Request folgender Files konnte nicht durchgefuehrt werden:";

// A session file as binkd writes it, for a caller that is a point.
std::string session_file(const std::string& dir, const std::string& sysop) {
  // The caller is point 3, which must come back later as TOPT 3 and as the stored destination
  // point.
  return "Sysop " + sysop + "\r\nAKA 2:5020/1.3@fidonet\r\nBaud 115200\r\nTime -1\r\n"
         "RequestList " + dir + "/call.req\r\nResponseList " + dir + "/call.rsp\r\n"
         "RemoteStatus PROTECTED\r\nSystemStatus LISTED\r\n";
}

std::string crashmail_prefs(const std::string& dir) {
  // All paths lie below dir, so each toss has its own log, dupe file and areas. The AKA is the
  // caller's point address, the one the packets are addressed to.
  return "SYSOP \"Erika Test\"\n"
         "LOGFILE \"" + dir + "/crashmail.log\"\n"
         "LOGLEVEL 5\n"
         "DUPEFILE \"" + dir + "/dupes\" 200\n"
         "DUPEMODE IGNORE\n"
         "DEFAULTZONE 2\n"
         "INBOUND \"" + dir + "/in\"\n"
         "OUTBOUND \"" + dir + "/out\"\n"
         "TEMPDIR \"" + dir + "/tmp\"\n"
         "CREATEPKTDIR \"" + dir + "/tmp\"\n"
         "PACKETDIR \"" + dir + "/out\"\n"
         "STATSFILE \"" + dir + "/stats\"\n"
         "NOROUTE\n"
         "AKA 2:5020/1.3\n"
         "DOMAIN \"FidoNet\"\n"
         "NETMAIL \"NETMAIL\" 2:5020/1.3 MSG \"" + dir + "/netmail\"\n"
         "AREA \"BAD\" 2:5020/1.3 MSG \"" + dir + "/bad\"\n";
}

struct Tossed {
  int exit_code = -1;
  std::string log;
  std::vector<std::string> netmail;  // *.msg files of the netmail area
  std::vector<std::string> bad;      // anything in the BAD area
  std::vector<std::string> left_in;  // what stays in the inbound (a bad packet would)
  // Filled only when the netmail area holds exactly one message; otherwise it keeps its defaults.
  Netmail stored;
};

// Needs a fresh dir for each packet: copy_file throws if the copy already exists, and old messages
// would spoil the counts.
Tossed toss(const std::string& crashmail, const std::string& dir, const std::string& packet) {
  for (const char* sub : {"in", "out", "tmp", "netmail", "bad"}) fs::create_directories(dir + "/" + sub);
  write_file(dir + "/crashmail.prefs", crashmail_prefs(dir));
  // crashmail gets a copy, so the packet varnek wrote stays where it is, and an empty inbound
  // afterwards shows that the copy was consumed.
  std::string copy = dir + "/in/" + fs::path(packet).filename().string();
  fs::copy_file(packet, copy);
  Tossed result;
  result.exit_code =
      run_bounded(dir, {crashmail, "SETTINGS", dir + "/crashmail.prefs", "TOSSFILE", copy},
                  kRunLimitSeconds)
          .exit_code;
  result.log = read_file(dir + "/crashmail.log");
  result.netmail = names_ending(list_dir(dir + "/netmail"), ".msg");
  result.bad = list_dir(dir + "/bad");
  result.left_in = list_dir(dir + "/in");
  if (result.netmail.size() == 1) {
    parse_msg_file(read_file(dir + "/netmail/" + result.netmail[0]), result.stored);
  }
  return result;
}

bool has_kludge(const Netmail& message, const std::string& kludge) {
  return std::find(message.kludges.begin(), message.kludges.end(), kludge) != message.kludges.end();
}

// Runs varnek in the answering system for one call; the packets it wrote
// are named by the response list.
std::vector<std::string> call_packets(const std::string& work, const std::string& sysop) {
  write_file(work + "/call.srf", session_file(work, sysop));
  // One request for three outcomes: FOO.ZIP is found, NIX.ZIP is missing and fills the refusal
  // section, and REGELN asks for a mail.
  write_file(work + "/call.req", "FOO.ZIP\r\nNIX.ZIP\r\nREGELN\r\n");
  // A refusal appends to the response list, as the mailer starts each call
  // without one.
  fs::remove(work + "/call.rsp");
  run_bounded(work, {VARNEK_BIN, work + "/call.srf", "1"}, kRunLimitSeconds);
  std::vector<std::string> packets;
  std::string list = read_file(work + "/call.rsp");
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\n', at);
    // Without a final line end, end is npos and substr stops at the end of the list by itself.
    std::string line = list.substr(at, end - at);
    // The CR has to go first, or the comparison with ".pkt" would fail on lines that end with CR
    // LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The length test comes first so that size() - 4 cannot wrap around. "=/w/pkt/a.pkt" yields
    // "/w/pkt/a.pkt", while lines with another mark or ending are passed over.
    if (line.size() > 4 && line[0] == '=' && line.compare(line.size() - 4, 4, ".pkt") == 0) {
      packets.push_back(line.substr(1));
    }
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return packets;
}

// What kind of packet a netmail is, from its subject and addressee.
std::string kind_of(const Netmail& message) {
  // The subject is looked at first, so the addressee only tells a refusal from a served reply.
  if (message.subject == "Info...") return "SENDMAIL";
  if (message.subject == "Deine Anforderung...") return "REQUESTMAIL";
  return message.to == kTwit ? "refusal" : "served reply";
}

TEST(Crashmail, TossesEveryKindOfPacket) {
  std::string crashmail = find_program("crashmail");
  if (crashmail.empty()) GTEST_SKIP() << "crashmail is not installed";
  ShortDir top;
  const std::string work = top.sub("work");
  // The point 7 in ADDRESS is what FMPT 7 and the stored origin point are checked against below.
  ASSERT_EQ(set_up_answering_system(work, "ADDRESS * 2:5020/2.7\r\n"
                                          "SENDMAIL INFO texte\\info.txt\r\n"
                                          "TWITNAME Rolf Raffke\r\n"
                                          "CHRS CP437 2\r\n"),
            "");

  // Both calls use the same call.srf, call.req and call.rsp, so the first list is read out before
  // the second call replaces it.
  std::vector<std::string> packets = call_packets(work, kCaller);
  std::vector<std::string> refusal = call_packets(work, kTwit);
  packets.insert(packets.end(), refusal.begin(), refusal.end());
  // Three packets for the normal caller (served reply, REQUESTMAIL, SENDMAIL) and one refusal for
  // the twit.
  ASSERT_EQ(packets.size(), 4u) << read_file(work + "/VARNEK1.LOG");

  std::vector<std::string> kinds;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    Packet written = parse_packet(read_file(packets[i]));
    ASSERT_TRUE(written.complete) << packets[i];
    ASSERT_EQ(written.messages.size(), 1u);
    const Netmail& sent = written.messages[0];
    kinds.push_back(kind_of(sent));
    SCOPED_TRACE(kinds.back());
    // The character set stands after the other kludges, in every message.
    ASSERT_FALSE(sent.kludges.empty());
    EXPECT_EQ(sent.kludges.back(), "CHRS: CP437 2");
    // Together with the check of the last kludge, a count of one rules out a second copy further
    // up.
    EXPECT_EQ(std::count(sent.kludges.begin(), sent.kludges.end(), "CHRS: CP437 2"), 1);
    BoundedResult shown = run_bounded(work, {PKTVIEW_BIN, packets[i]}, kRunLimitSeconds);
    // pktview shows the control byte before a kludge as the two characters ^A.
    EXPECT_NE(shown.output.find("         ^ACHRS: CP437 2\n"), std::string::npos) << shown.output;
    // Only the served reply has to name NIX.ZIP as missing, so the heading is looked for there
    // alone.
    if (kinds.back() == "served reply") {
      EXPECT_NE(std::find(sent.body.begin(), sent.body.end(), kRefusalHeading), sent.body.end());
    }

    Tossed tossed = toss(crashmail, top.sub("toss" + std::to_string(i)), packets[i]);
    SCOPED_TRACE(tossed.log);
    EXPECT_EQ(tossed.exit_code, 0);
    EXPECT_NE(tossed.log.find("Bad messages:      0"), std::string::npos);
    EXPECT_TRUE(tossed.bad.empty());
    EXPECT_TRUE(tossed.left_in.empty());
    ASSERT_EQ(tossed.netmail.size(), 1u);

    const Netmail& stored = tossed.stored;
    EXPECT_EQ(stored.from, kOurSysop);
    EXPECT_EQ(stored.to, sent.to);
    EXPECT_EQ(stored.subject, sent.subject);
    EXPECT_EQ(stored.date, sent.date);
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<int>{stored.orig_zone, stored.orig_net, stored.orig_node,
                                stored.orig_point}),
              (std::vector<int>{2, 5020, 2, 7}));
    EXPECT_EQ((std::vector<int>{stored.dest_zone, stored.dest_net, stored.dest_node,
                                stored.dest_point}),
              (std::vector<int>{2, 5020, 1, 3}));
    // INTL carries zone, net and node only; the points 7 and 3 travel in FMPT and TOPT.
    for (const char* kludge : {"INTL 2:5020/1 2:5020/2", "FMPT 7", "TOPT 3", "CHRS: CP437 2"}) {
      EXPECT_TRUE(has_kludge(stored, kludge)) << kludge;
    }
    EXPECT_EQ(stored.body, sent.body);
  }
  // Sorting makes the order of the packets irrelevant. Capitals sort before small letters, hence
  // the expected order.
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::string>{"REQUESTMAIL", "SENDMAIL", "refusal", "served reply"}));
}

}  // namespace
