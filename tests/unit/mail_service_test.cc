// Tests of SENDDATEI, SENDMAIL, REQUESTMAIL and SERVICE answers.
#include "varnek/requests/mail_service.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/host/path.h"
#include "varnek/requests/request_line.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// The target that a call serves for an entry of varnek.cfg.
std::string target_of(const std::string& entry) {
  SpecialEntry split;
  // The failure is noted without leaving the function, as ASSERT cannot be used where a string is
  // returned.
  EXPECT_TRUE(special_entry_of(entry, split));
  return split.target;
}

// Has the 17 characters of the time it covers, so the texts behind it keep their place.
constexpr char kMaskedTime[] = "DD.MM.YY HH:MM:SS";
constexpr std::size_t kLogTimeAt = 2;  // after the mark and its blank

std::vector<std::string> split_at(const std::string& bytes, const std::string& end) {
  // The separator must not be empty: find would then return start itself and the loop would never
  // move on.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t at = bytes.find(end, start);
    // A last piece without a separator is kept; a separator at the very end adds no empty piece.
    if (at == std::string::npos) at = bytes.size();
    lines.push_back(bytes.substr(start, at - start));
    start = at + end.size();
  }
  return lines;
}

// A Run whose response list, reply packet, packets and log lie in a
// scratch directory, with the header values a reply packet leaves.
class MailServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    // The folder for text packets is made here, and the test of a missing text later expects it to
    // be still empty.
    fs::create_directories(dir_ / "pkt");
    run_.session.responselist = (dir_ / "resp.lst").string();
    run_.settings.pktpath = dos("pkt") + "\\";
    PacketContext& packet = run_.packet;
    packet.reply_packet_path = (dir_ / "reply.pkt").string();
    // A header of the right length with nothing filled in; the tests here look at subject, text
    // and file names, not at header fields.
    packet.header = std::string(kPacketHeaderSize, '\0');
    packet.to_name = "Kurt Anrufer";
    packet.from_name = "Hans Sysop";
    // This control line is complete, from its leading byte 01 to the carriage return. The prefix
    // below it has no carriage return, since more is to follow it.
    packet.intl_line = "\x01INTL 2:240/5 2:240/100\r";
    packet.msgid_prefix = "\x01MSGID: 2:240/100 ";
    packet.written = true;
    open_log(run_, (dir_ / "varnek.log").string());
  }
  void TearDown() override {
    close_log(run_);
  }

  std::string dos(const std::string& relative) const { return scratch_.dos_text(relative); }
  std::string host(const std::string& relative) const { return scratch_.path(relative); }
  void make_file(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << bytes;
  }
  std::vector<std::string> response_lines() const {
    return split_at(read_bytes(dir_ / "resp.lst"), "\r\n");
  }
  std::string reply() const { return read_bytes(dir_ / "reply.pkt"); }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines = split_at(read_bytes(dir_ / "varnek.log"), "\r\n");
    // Relies on each line starting with a mark, a blank and the time; replace would throw on a
    // line of fewer than two characters.
    for (std::string& line : lines) line.replace(kLogTimeAt, 17, kMaskedTime);
    return lines;
  }
  void reset_outputs() {
    fs::remove(dir_ / "resp.lst");
    fs::remove(dir_ / "reply.pkt");
    // The log is closed before it is removed and then opened anew. If it stayed open, later lines
    // would go to the removed file and log_lines would not see them.
    close_log(run_);
    fs::remove(dir_ / "varnek.log");
    open_log(run_, (dir_ / "varnek.log").string());
  }

  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

TEST_F(MailServiceTest, FixedFilesUseThePathAfterTheFirstBlankByMailerKind) {
  make_file("txt/news.txt", "news");
  std::string path = dos("txt/news.txt");
  // The entries cover a name with a path, a path alone, and surplus blanks on both sides of the
  // path. All three must lead to the same file.
  struct Case {
    std::string entry;
    MailerKind mailer;
    std::string mark;
  } cases[] = {
      {"NEWS " + path, MailerKind::kPlain, ""},
      {path, MailerKind::kXenia, "+"},
      {"NEWS   " + path + "  ", MailerKind::kBinkd, "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    reset_outputs();
    run_.settings.mailer = c.mailer;
    run_.settings.senddatei = {c.entry};
    send_fixed_files(run_);
    // The list takes the host path behind the mailer's mark; the log keeps the configured path,
    // without the blanks around it.
    EXPECT_EQ(response_lines(), std::vector<std::string>{c.mark + host("txt/news.txt")});
    EXPECT_EQ(log_lines(), std::vector<std::string>{
                               "+ DD.MM.YY HH:MM:SS - (Sende SendDatei) " + path});
    EXPECT_FALSE(fs::exists(dir_ / "reply.pkt"));
  }
  // reset_outputs leaves the counters alone, so these zeros hold for all the cases together.
  EXPECT_EQ(run_.counters.files_sent, 0);
  EXPECT_EQ(run_.counters.total_bytes_sent, 0);
}

TEST_F(MailServiceTest, MissingFixedFilesAreReportedAndSkipped) {
  // A path with a blank needs a word in front of it: alone, the part after
  // the blank is taken.
  make_file("my files/news.txt", "news");
  make_file("other.txt", "other");
  std::string spaced = dos("my files/news.txt");
  // Cuts at the first blank just as the split of an entry does, so the part up to and including
  // "my " is taken for the name and the rest for the path.
  std::string taken = spaced.substr(spaced.find(' ') + 1);
  // The good entry stands behind the missing one to show that a failure does not end the run
  // through the list.
  run_.settings.senddatei = {spaced, "OTHER " + dos("other.txt")};
  run_.settings.sendmail = {"INFO " + dos("none.txt")};
  testing::internal::CaptureStdout();
  // Both calls write into one capture, so the order of the two messages is checked as well.
  send_fixed_files(run_);
  send_fixed_mails(run_);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nErr:     File " + taken +
                                                        " nicht vorhanden !\n"
                                                        "\nErr:     File " +
                                                        dos("none.txt") +
                                                        " nicht vorhanden !\n");
  EXPECT_EQ(response_lines(), std::vector<std::string>{host("other.txt")});
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{
                "! DD.MM.YY HH:MM:SS - (Fehlt) " + taken,
                "+ DD.MM.YY HH:MM:SS - (Sende SendDatei) " + dos("other.txt"),
                "! DD.MM.YY HH:MM:SS - (Fehlt) " + dos("none.txt")}));
}

TEST_F(MailServiceTest, FixedMailsAndMailRequestsBecomeTextPacketsOfTheirOwn) {
  make_file("txt/one.txt", "Erster Text\n");
  make_file("txt/two.txt", "Zweiter Text\n");
  // The second entry is a bare path, which the mail list accepts like the file list does.
  run_.settings.sendmail = {"ONE " + dos("txt/one.txt"), dos("txt/two.txt")};
  send_fixed_mails(run_);
  std::string entry = "INFO " + dos("txt/one.txt");
  EXPECT_EQ(serve_mail_request(run_, "INFO", target_of(entry)), RequestOutcome::kDone);

  std::vector<std::string> lines = response_lines();
  std::vector<std::string> logs = log_lines();
  // These stop the test on a wrong count, because the loop below uses one index for the lines, the
  // logs and the expected values.
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(logs.size(), 3u);
  struct Expected {
    const char* subject;
    const char* text;
    const char* log_head;
  } expected[] = {
      {"Info...", "Erster Text", "(Sende SendMail)  "},
      {"Info...", "Zweiter Text", "(Sende SendMail)  "},
      {"Deine Anforderung...", "Erster Text", "(Sende RequestMail) "},
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    // A packet is listed with "^" in front, whatever follows being its path on the host.
    ASSERT_EQ(lines[i].substr(0, 1), "^");
    std::string packet = read_bytes(lines[i].substr(1));
    // The added null byte makes sure that the subject ends there, so a longer one with the same
    // start would not match. It is added as a character because a string literal would be cut at
    // it.
    EXPECT_NE(packet.find(std::string(expected[i].subject) + '\0'), std::string::npos);
    EXPECT_NE(packet.find(expected[i].text), std::string::npos);
    // The log names the packet as the system holds its path.
    std::string logged = logs[i].substr(logs[i].find(expected[i].log_head) +
                                        std::string(expected[i].log_head).size());
    // The log holds the configured form of the path and the list an absolute host path, so the
    // logged one is converted before the two are compared.
    EXPECT_EQ(lines[i].substr(1), absolute_path(host_path(logged)));
  }
  // Two mails sent in one call must not share a packet file, or the second would replace the
  // first.
  EXPECT_NE(lines[0], lines[1]);
  // Only the mail request has a row in the report; nothing is counted.
  EXPECT_EQ(reply(), "Entfaellt            0  Mail-Request -> INFO\r\n");
  EXPECT_EQ(run_.counters.files_sent, 0);
}

TEST_F(MailServiceTest, MailRequestWithMissingTextSendsNothing) {
  testing::internal::CaptureStdout();
  // The path starts after the first blank, leading blanks removed.
  RequestOutcome state =
      serve_mail_request(run_, "INFO", target_of("INFO   " + dos("none.txt")));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nErr:     File " + dos("none.txt") + " nicht vorhanden !\n");
  EXPECT_EQ(state, RequestOutcome::kNotSend);
  EXPECT_FALSE(fs::exists(dir_ / "resp.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "reply.pkt"));
  // The missing text must be noticed before a packet is begun, as no partial packet may stay
  // behind.
  EXPECT_TRUE(fs::is_empty(dir_ / "pkt"));
}

TEST_F(MailServiceTest, CheckServiceNeedsTheWholeCommandAsAFile) {
  // Written without the execute permission, so the first case shows that check_service asks only
  // whether the file is there.
  make_file("bin/svc.cmd", "#!/bin/sh\n");
  // In the third case the program exists, but the command with " X" behind it is looked up as one
  // file name and so is not found.
  struct Case {
    std::string command;
    RequestOutcome state;
    std::string row;
    std::string log;
  } cases[] = {
      {dos("bin/svc.cmd"), RequestOutcome::kDone,
       "SVC                     Service-Request\r\n",
       "+ DD.MM.YY HH:MM:SS - (Sende Service) SVC"},
      {dos("bin/none.cmd"), RequestOutcome::kNotSend,
       "SVC                     Service-Request nicht aktiv\r\n",
       "! DD.MM.YY HH:MM:SS - (Fehlt) " + dos("bin/none.cmd")},
      {dos("bin/svc.cmd") + " X", RequestOutcome::kNotSend,
       "SVC                     Service-Request nicht aktiv\r\n",
       "! DD.MM.YY HH:MM:SS - (Fehlt) " + dos("bin/svc.cmd") + " X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    reset_outputs();
    testing::internal::CaptureStdout();
    EXPECT_EQ(check_service(run_, "SVC", c.command), c.state);
    std::string console = testing::internal::GetCapturedStdout();
    // Something is printed exactly when the service is missing.
    EXPECT_EQ(console.empty(), c.state == RequestOutcome::kDone);
    // Unlike a missing file or mail text, a missing service still gets a row in the reply, with
    // "nicht aktiv" at its end.
    EXPECT_EQ(reply(), c.row);
    EXPECT_EQ(log_lines(), std::vector<std::string>{c.log});
  }
}

TEST_F(MailServiceTest, ServiceGetsItsArgumentsAsOneVectorWithoutAShell) {
  std::string args_file = host("args.txt");
  // The script writes a "|" after each argument, so the file shows where one ends and the next
  // begins; an address split at its blanks would yield extra bars.
  make_file(
      "bin/svc.cmd",
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done > '" + args_file + "'\n");
  // Here the script is really started, so it needs the execute permission that make_file does not
  // give.
  fs::permissions(dir_ / "bin/svc.cmd", fs::perms::owner_all);
  std::string trap = host("pwned");
  // Holds a semicolon, two forms of command substitution and "&&". Each would create the trap file
  // if a shell read the text.
  std::string hostile = "2:240/5;touch " + trap + " $(touch " + trap + ")`touch " + trap +
                        "` && touch " + trap;
  // Point 0 is left out of the address, while point 7 is added as ".7" and gives 2:240/5.7.
  struct Case {
    std::string aka;
    int32_t point;
    int32_t task;
    std::string address;
  } cases[] = {
      {"2:240/5", 0, 1, "2:240/5"},
      {"2:240/5", 7, 12, "2:240/5.7"},
      {hostile, 0, 3, hostile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // Otherwise the result of the previous case could remain if the script did not run.
    fs::remove(args_file);
    run_.session.aka = c.aka;
    run_.session.caller_point = c.point;
    run_.task = c.task;
    run_service(run_, dos("bin/svc.cmd"));
    // The arguments are the address, the task in decimal and the response list, in that order. The
    // file is read at once, so run_service has to wait until the script has ended.
    EXPECT_EQ(read_bytes(args_file),
              c.address + "|" + std::to_string(c.task) + "|" + host("resp.lst") + "|");
  }
  // Looked at after the loop, so it covers all the cases; the text must have arrived as plain
  // characters.
  EXPECT_FALSE(fs::exists(trap));
}

}  // namespace
