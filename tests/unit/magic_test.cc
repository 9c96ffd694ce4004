// Tests of magic names: single files, patterns in all and newest mode.
#include "varnek/requests/magic.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "varnek/requests/request_line.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// The target that a call serves for an entry of varnek.cfg.
std::string target_of(const std::string& entry) {
  SpecialEntry split;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
  // that returns a string. After a failure the test goes on with whatever split holds.
  EXPECT_TRUE(special_entry_of(entry, split));
  return split.target;
}

// As long as the 17 characters it replaces, so the columns behind the time do not move.
constexpr char kMaskedTime[] = "DD.MM.YY HH:MM:SS";
constexpr std::size_t kLogTimeAt = 2;  // after the mark and its blank

// The lines of a text-mode file, CR LF removed.
std::vector<std::string> crlf_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // Text after the last CR LF still counts as a line. The step of two then puts start past the
    // end, which stops the loop; "a\r\nb" gives "a" and "b", and a closing CR LF adds no empty
    // line.
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Seconds since the epoch of a local date and time.
std::time_t local_epoch(int year, int month, int day, int hour, int minute) {
  std::tm parts{};
  // std::tm counts years from 1900 and months from 0, so December 1997 is stored as 97 and 11.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A negative value lets mktime find out whether summer time applies on that date; a fixed 0
  // would shift summer dates by an hour.
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

// A Run whose response list, reply packet and log lie in a scratch
// directory; paths are given to the system as upper-case "C:\" texts.
class MagicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    run_.session.responselist = (dir_ / "resp.lst").string();
    run_.packet.reply_packet_path = (dir_ / "reply.pkt").string();
    open_log(run_, (dir_ / "varnek.log").string());
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the log is closed while scratch_ still exists.
    close_log(run_);
  }

  std::string dos(const std::string& relative) const { return scratch_.dos_text(relative); }
  std::string host(const std::string& relative) const { return scratch_.path(relative); }
  void make_file(const std::string& relative, std::size_t size) const {
    fs::create_directories((dir_ / relative).parent_path());
    // The stream is a temporary that closes at the end of the statement, so the full size is on
    // disk before the code under test looks at the file.
    std::ofstream(dir_ / relative, std::ios::binary) << std::string(size, 'x');
  }
  void set_local_mtime(const std::string& relative, std::time_t epoch) const {
    // The file clock may count from another epoch than the system clock, so the time is converted
    // and not just copied.
    fs::last_write_time(
        dir_ / relative,
        std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(epoch)));
  }
  std::vector<std::string> response_lines() const {
    return crlf_lines(read_bytes(dir_ / "resp.lst"));
  }
  std::string reply() const { return read_bytes(dir_ / "reply.pkt"); }
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines = crlf_lines(read_bytes(dir_ / "varnek.log"));
    // Expects each line to begin with a mark, a blank and the time. A line shorter than two
    // characters would make replace throw.
    for (std::string& line : lines) line.replace(kLogTimeAt, 17, kMaskedTime);
    return lines;
  }

  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

TEST(NewestFileKeyTest, TenMinuteGrainAndSixtyFourBits) {
  // The key strings together year minus 1880, month, day, hour and the tens of the minute.
  // 1997-12-31 23:58 gives 117, 12, 31, 23 and 5, hence 1171231235; 23:50 gives the same and 23:49
  // ends in 4. The year 2107 gives 227 in front, which is more than a signed 32-bit number holds.
  struct Case {
    LocalTime time;
    int64_t key;
  } cases[] = {
      {{1997, 12, 31, 23, 58}, 1171231235},
      {{1997, 12, 31, 23, 50}, 1171231235},  // same ten minutes
      {{1997, 12, 31, 23, 49}, 1171231234},
      {{1980, 1, 1, 0, 0}, 1000101000},
      {{2026, 3, 5, 7, 4}, 1460305070},
      {{2107, 12, 31, 23, 59}, 2271231235},  // beyond the 32-bit range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(newest_file_key(c.time), c.key);
  }
}

TEST_F(MagicTest, SingleFileIsListedCountedLoggedAndReportedByMailerKind) {
  struct Case {
    MailerKind mailer;
    std::string mark;
  } cases[] = {
      {MailerKind::kPlain, ""},
      {MailerKind::kBinkley, ""},
      {MailerKind::kXenia, "+"},
      {MailerKind::kBinkd, "+"},
  };
  make_file("files/allfiles.txt", 12345);
  std::string target = dos("files/allfiles.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mailer));
    // The list and the reply are compared as whole files below, so nothing of the previous
    // mailer's case may remain. The log is kept, and only its last line is checked.
    fs::remove(dir_ / "resp.lst");
    fs::remove(dir_ / "reply.pkt");
    run_.settings.mailer = c.mailer;
    // Without this the byte total would grow from case to case, to 24690 in the second.
    run_.counters = Counters{};
    // The target starts after the first blank, white space skipped.
    std::string entry = "FILES  \t " + target;
    MagicResult result = serve_magic_file(run_, "FILES", target_of(entry));

    EXPECT_EQ(result.state, RequestOutcome::kDone);
    EXPECT_EQ(result.files, 1);
    // The list gets the host path, with the mark that the mailer kind asks for directly in front,
    // while the log line below keeps the path as configured.
    EXPECT_EQ(response_lines(),
              std::vector<std::string>{c.mark + host("files/allfiles.txt")});
    // The file on disk is in lower case; the row shows the name as the configured path spells it.
    // The size is right-aligned and ends in column 22.
    EXPECT_EQ(reply(), "ALLFILES.TXT     12345  Magic-Request -> FILES\r\n");
    EXPECT_EQ(run_.counters.total_bytes_sent, 12345);
    EXPECT_EQ(run_.counters.last_size, 12345);
    // Magic files never count towards the limits.
    EXPECT_EQ(run_.counters.plain_files_sent, 0);
    EXPECT_EQ(run_.counters.plain_bytes_sent, 0);
    EXPECT_EQ(log_lines().back(),
              "+ DD.MM.YY HH:MM:SS - (Sende Magic     12345) " + target);
  }
}

TEST_F(MagicTest, MissingTargetsAreReportedAndSendNothing) {
  make_file("nl/nodelist.zip", 10);
  make_file("news/sub/x.txt", 10);
  struct Case {
    bool wildcard;
    std::string entry_target;
    std::string reported;
  } cases[] = {
      {false, dos("nl/nothere.zip"), dos("nl/nothere.zip")},
      // "#" has no meaning for a single file: it stays part of the path.
      {false, "#" + dos("nl/nodelist.zip"), "#" + dos("nl/nodelist.zip")},
      {true, dos("news/*.txt"), dos("news/*.txt")},
      {true, "#" + dos("news/*.txt"), dos("news/*.txt")},
      // A directory is not an ordinary file.
      {true, dos("news/s*"), dos("news/s*")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry_target);
    testing::internal::CaptureStdout();
    std::string entry = "NAME " + c.entry_target;
    // Both functions get the target with its "#" still in front. Only the wildcard call takes it
    // off, which is why the reported text differs between the two.
    MagicResult result = c.wildcard ? serve_magic_wildcard(run_, "NAME", target_of(entry))
                                    : serve_magic_file(run_, "NAME", target_of(entry));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nErr:     File " + c.reported + " nicht vorhanden !\n");
    EXPECT_EQ(result.state, RequestOutcome::kNotSend);
    EXPECT_EQ(result.files, 0);
    EXPECT_EQ(log_lines().back(), "! DD.MM.YY HH:MM:SS - (Fehlt) " + c.reported);
  }
  // Checked once after the loop: none of the cases may even create the two files.
  EXPECT_FALSE(fs::exists(dir_ / "resp.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "reply.pkt"));
  EXPECT_EQ(run_.counters.total_bytes_sent, 0);
}

TEST_F(MagicTest, PatternSendsEveryOrdinaryMatchInSearchOrder) {
  // Written before A.TXT, so the order expected below cannot come from the order of creation.
  make_file("news/b.txt", 20);
  make_file("news/A.TXT", 10);
  make_file("news/c.txt", 300);
  make_file("news/d.doc", 5);
  make_file("news/.hidden.txt", 5);
  // A directory whose name fits the pattern; it is passed over like the dot file.
  fs::create_directories(dir_ / "news/e.txt");
  std::string pattern = dos("news/*.txt");
  MagicResult result = serve_magic_wildcard(run_, "NEWS", target_of("NEWS " + pattern));

  EXPECT_EQ(result.state, RequestOutcome::kDone);
  EXPECT_EQ(result.files, 3);
  // The directory part as configured and the name as found.
  EXPECT_EQ(response_lines(),
            (std::vector<std::string>{host("news/A.TXT"), host("news/b.txt"),
                                      host("news/c.txt")}));
  EXPECT_EQ(reply(),
            "A.TXT               10  Magic-Request -> NEWS\r\n"
            "b.txt               20  Magic-Request -> NEWS\r\n"
            "c.txt              300  Magic-Request -> NEWS\r\n");
  std::string head = "+ DD.MM.YY HH:MM:SS - (Sende Magic ";
  // One log line for each file, each with its own size but with the pattern in place of the file's
  // name.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{head + "       10) " + pattern,
                                                   head + "       20) " + pattern,
                                                   head + "      300) " + pattern}));
  // The sum of 10, 20 and 300. The size kept last is that of c.txt, the final match.
  EXPECT_EQ(run_.counters.total_bytes_sent, 330);
  EXPECT_EQ(run_.counters.last_size, 300);
}

TEST_F(MagicTest, NewestModeSendsTheFileWithTheGreatestKeyLastFoundWinning) {
  // In the first case the highest extension, 364, has the oldest date, so a choice by name would
  // fail. 12:38 and 12:31 share the key 1460305123, and the tie goes to the later find; 12:30 and
  // 12:29 differ in the last digit, so there the first file stays ahead.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::time_t>> files;
    std::string sent;
  } cases[] = {
      {"later day",
       {{"nodelist.343", local_epoch(1997, 12, 9, 3, 0)},
        {"nodelist.350", local_epoch(1997, 12, 16, 3, 0)},
        {"nodelist.357", local_epoch(1997, 12, 23, 3, 0)},
        {"nodelist.364", local_epoch(1997, 12, 2, 3, 0)}},
       "nodelist.357"},
      // Same ten minutes: the one found later wins, although it is older.
      {"same ten minutes",
       {{"nodelist.001", local_epoch(2026, 3, 5, 12, 38)},
        {"nodelist.002", local_epoch(2026, 3, 5, 12, 31)}},
       "nodelist.002"},
      {"next ten minutes",
       {{"nodelist.001", local_epoch(2026, 3, 5, 12, 30)},
        {"nodelist.002", local_epoch(2026, 3, 5, 12, 29)}},
       "nodelist.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of an earlier case would still fit the pattern and take part in the choice.
    fs::remove_all(dir_ / "nl");
    fs::remove(dir_ / "resp.lst");
    fs::remove(dir_ / "reply.pkt");
    run_.counters = Counters{};
    for (const auto& [name, epoch] : c.files) {
      make_file("nl/" + name, 100);
      // Must follow make_file, since writing the file sets its time to now.
      set_local_mtime("nl/" + name, epoch);
    }
    std::string pattern = dos("nl/nodelist.*");
    MagicResult result =
        serve_magic_wildcard(run_, "NODELIST", target_of("NODELIST #" + pattern));
    EXPECT_EQ(result.state, RequestOutcome::kDone);
    EXPECT_EQ(result.files, 1);
    EXPECT_EQ(response_lines(), std::vector<std::string>{host("nl/" + c.sent)});
    EXPECT_EQ(reply(), c.sent + "       100  Magic-Request -> NODELIST\r\n");
    // The log shows the pattern without "#".
    EXPECT_EQ(log_lines().back(),
              "+ DD.MM.YY HH:MM:SS - (Sende Magic       100) " + pattern);
    // Only the file that was sent counts, not the other matches of 100 bytes each.
    EXPECT_EQ(run_.counters.total_bytes_sent, 100);
  }
}

}  // namespace
