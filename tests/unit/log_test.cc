// Tests of the activity log's line forms.
#include "varnek/run/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/version.h"
#include "scratch_dir.h"
#include "varnek/run/run.h"

namespace {

// Checks the activity log at two levels: the text of a single formatted line, and the bytes that
// reach a log file through open_log, write_log and close_log. The first tests go through line(),
// whose fixed stamp lets whole strings be compared. The later ones write into a scratch directory
// and cut the stamps out before comparing, since write_log is handed none. HeldLogLines is set on
// a run whose log is already open and delays the lines of one code, so these tests check when
// lines arrive as well as what they say.
const std::string kTag = VARNEK_TARGET_TAG;

// Of the codes tested here, only kOurAka shows the address and the speed.
std::string line(LogCode code, std::string_view text, int64_t size = 0) {
  return format_log_line(code, "05.01.26", "07:04:09", text, size, "2:240/100", 28800);
}

}  // namespace

TEST(LogTest, EveryCodeHasItsFormAndMark) {
  struct Case {
    LogCode code;
    // The formatter ends a line with a bare LF; in the file that becomes CR LF unless logutf8 is
    // set. kAborted and kGammaEnd carry a second LF, which leaves an empty line after them.
    std::string expected;
  } cases[] = {
      {LogCode::kAborted, "+ 05.01.26 07:04:09 - T\n\n"},
      {LogCode::kMissing, "! 05.01.26 07:04:09 - (Fehlt) T\n"},
      {LogCode::kSent, "+ 05.01.26 07:04:09 - (Sende     12345) T\n"},
      {LogCode::kRequestFrom, ": 05.01.26 07:04:09 - Request von T\n"},
      {LogCode::kPlain, "+ 05.01.26 07:04:09 - T\n"},
      {LogCode::kNotFound, "? 05.01.26 07:04:09 - (Not found) T\n"},
      {LogCode::kSentMagic, "+ 05.01.26 07:04:09 - (Sende Magic     12345) T\n"},
      {LogCode::kFileErrorNumber, "! 05.01.26 07:04:09 - Datei-Fehler-Nr: T\n"},
      {LogCode::kMaxFiles, "- 05.01.26 07:04:09 - (Max Files) T\n"},
      {LogCode::kMaxKilos, "- 05.01.26 07:04:09 - (Max Kilos) T\n"},
      {LogCode::kMaxMinit, "- 05.01.26 07:04:09 - (Max Minit) T\n"},
      {LogCode::kSentService, "+ 05.01.26 07:04:09 - (Sende Service) T\n"},
      {LogCode::kPasswordError, "+ 05.01.26 07:04:09 - (PasswortError) T\n"},
      {LogCode::kNoAccess, "+ 05.01.26 07:04:09 - (NoAccess) T\n"},
      {LogCode::kOurAka, ": 05.01.26 07:04:09 - OurAka 2:240/100 Baud 28800\n"},
      {LogCode::kMemoryError, "! 05.01.26 07:04:09 - (Speicherfehler) T\n"},
      {LogCode::kNoRequest, "+ 05.01.26 07:04:09 - (NoRequest) T\n"},
      {LogCode::kFrec, "+ 05.01.26 07:04:09 - (Frec) T\n"},
      {LogCode::kMailer, "+ 05.01.26 07:04:09 - Mailer: T\n"},
      {LogCode::kGammaEnd, "+ 05.01.26 07:04:09 - Varnek V1.02b" + kTag + " Gamma End\n\n"},
      {LogCode::kSentRequestMail, "+ 05.01.26 07:04:09 - (Sende RequestMail) T\n"},
      {LogCode::kSentSendDatei, "+ 05.01.26 07:04:09 - (Sende SendDatei) T\n"},
      {LogCode::kSentSendMail, "+ 05.01.26 07:04:09 - (Sende SendMail)  T\n"},
      {LogCode::kCantOpenResponseList, "! 05.01.26 07:04:09 - (Can't open Responselist) T\n"},
      {LogCode::kMaxRequests, "- 05.01.26 07:04:09 - (Max Requests) T\n"},
      {LogCode::kNotNewer, "+ 05.01.26 07:04:09 - (NotNewer) T\n"},
      {LogCode::kMaxOpen, "- 05.01.26 07:04:09 - (Max Open) T\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // Each code gets the same text and size, so the table also shows what a form leaves out: the
    // size appears only for kSent and kSentMagic, and kOurAka and kGammaEnd drop the "T".
    EXPECT_EQ(line(c.code, "T", 12345), c.expected);
  }
}

TEST(LogTest, UnknownCodesWriteNothing) {
  for (int code : {0, 20, 29, -1, 100}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(line(static_cast<LogCode>(code), "T"), "");
  }
}

// The size is right-aligned in nine places after one blank: 12345 gets four blanks of padding,
// while the eleven digits here widen the column.
TEST(LogTest, SizesBeyondNineDigitsAreNotCut) {
  EXPECT_EQ(line(LogCode::kSent, "F", 12345678901LL),
            "+ 05.01.26 07:04:09 - (Sende 12345678901) F\n");
}

TEST(LogTest, VersionTextCarriesTheTargetTag) {
  EXPECT_EQ(varnek_version_text(" Gamma Begin"), "Varnek V1.02b" + kTag + " Gamma Begin");
}

namespace {

// The log file's lines without their stamps: mark and text.
std::vector<std::string> logged(const ScratchDir& s) {
  std::vector<std::string> lines;
  std::string bytes = s.read("VARNEK.LOG");
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find("\r\n", at);
    // A last line without its line end still counts, up to the end of the bytes.
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(at, end - at);
    std::size_t dash = text.find(" - ");
    // "+ 05.01.26 07:04:09 - (Fehlt) T" becomes "+(Fehlt) T"; a line without " - " is reduced to
    // its mark.
    lines.push_back(text.substr(0, 1) + (dash == std::string::npos ? "" : text.substr(dash + 3)));
    at = end + 2;
  }
  return lines;
}

}  // namespace

// While held, lines of a code wait for the next line of another kind,
// for their buffer to fill or for the log to close, and keep their order.
TEST(LogTest, SentLinesAreHeldOnlyWhileAskedAndComeOutInOrder) {
  ScratchDir s;
  ::Run run;
  open_log(run, s.path("VARNEK.LOG"));
  write_log(run, LogCode::kSent, "A\\ONE.ZIP");
  EXPECT_EQ(logged(s).size(), 1u);  // not held unless asked

  HeldLogLines held(run, LogCode::kSent);
  write_log(run, LogCode::kSent, "A\\TWO.ZIP");
  write_log(run, LogCode::kSent, "A\\THREE.ZIP");
  EXPECT_EQ(logged(s).size(), 1u);
  // A line of another code pushes out the two held ones first, then follows them.
  write_log(run, LogCode::kMissing, "A\\GONE.ZIP");
  const std::string sent = "+(Sende         0) A\\";
  EXPECT_EQ(logged(s), (std::vector<std::string>{sent + "ONE.ZIP", sent + "TWO.ZIP",
                                                 sent + "THREE.ZIP", "!(Fehlt) A\\GONE.ZIP"}));
  // A full buffer goes out by itself.
  const std::string name(200, 'N');
  std::size_t lines = 0;
  // Four lines are in the file so far, so the loop runs until the buffer empties itself into it;
  // the assertion inside ends the test if that never happens.
  while (logged(s).size() == 4) {
    write_log(run, LogCode::kSent, name);
    ++lines;
    ASSERT_LE(lines * name.size(), 2 * kHeldLogBytes);
  }
  // Counts the names alone, without marks and stamps, so half the buffer size is a loose lower
  // limit: lines must really have been collected.
  EXPECT_GE(lines * name.size(), kHeldLogBytes / 2);
  write_log(run, LogCode::kSent, "A\\LAST.ZIP");
  // The hold is still in force here, so closing the log has to write the waiting line itself.
  close_log(run);
  std::vector<std::string> all = logged(s);
  // Four lines from before, those of the loop and the last one: none lost or doubled.
  ASSERT_EQ(all.size(), 4 + lines + 1);
  EXPECT_EQ(all.back(), sent + "LAST.ZIP");
}

// With LOGUTF8 the log is read on the host as it is: every line, held or
// not, in UTF-8 with LF; without it code page 437 with CR LF.
TEST(LogTest, TheUtf8KeyChangesOnlyTheCodingAndTheLineEnds) {
  struct Case {
    bool utf8;
    std::string request_line;
    std::string sent_line;
  } cases[] = {
      {false, ": - Request von J\x94rg M\x81ller\r\n", "+ - (Sende         0) A\\\x9A" "BER.ZIP\r\n"},
      {true, ": - Request von J\xC3\xB6rg M\xC3\xBCller\n",
       "+ - (Sende         0) A\\\xC3\x9C" "BER.ZIP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    ScratchDir s;
    ::Run run;
    run.settings.logutf8 = c.utf8;
    open_log(run, s.path("VARNEK.LOG"));
    write_log(run, LogCode::kRequestFrom, "J\x94rg M\x81ller");
    {
      HeldLogLines held(run, LogCode::kSent);
      // The literal is split because B and E are hex digits and would otherwise be read as part of
      // the escape.
      write_log(run, LogCode::kSent, "A\\\x9A" "BER.ZIP");
    }
    close_log(run);
    std::string bytes = s.read("VARNEK.LOG");
    // The stamps ("DD.MM.YY HH:MM:SS ") are left out.
    constexpr std::size_t kStamp = 18;
    // Searching for LF alone finds the second line under both line ends.
    std::size_t second = bytes.find('\n') + 1;
    ASSERT_GT(bytes.size(), second + kStamp);
    // The later stamp goes first, as erasing the earlier one would shift the offset in second.
    // Each erase skips the mark and its blank.
    bytes.erase(second + 2, kStamp);
    bytes.erase(2, kStamp);
    EXPECT_EQ(bytes, c.request_line + c.sent_line);
  }
}
