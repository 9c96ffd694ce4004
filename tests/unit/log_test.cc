// Tests of the activity log's line forms.
#include "varnek/run/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "varnek/run/run.h"

namespace {

const std::string kTag = VARNEK_TARGET_TAG;

std::string line(int code, std::string_view text, int64_t size = 0) {
  return format_log_line(code, "05.01.26", "07:04:09", text, size, "2:240/100", 28800);
}

}  // namespace

TEST(LogTest, EveryCodeHasItsFormAndMark) {
  struct Case {
    int code;
    std::string expected;
  } cases[] = {
      {1, "+ 05.01.26 07:04:09 - T\n\n"},
      {2, "! 05.01.26 07:04:09 - (Fehlt) T\n"},
      {3, "+ 05.01.26 07:04:09 - (Sende     12345) T\n"},
      {4, ": 05.01.26 07:04:09 - Request von T\n"},
      {5, "+ 05.01.26 07:04:09 - T\n"},
      {6, "? 05.01.26 07:04:09 - (Not found) T\n"},
      {7, "+ 05.01.26 07:04:09 - (Sende Magic     12345) T\n"},
      {8, "! 05.01.26 07:04:09 - Datei-Fehler-Nr: T\n"},
      {9, "- 05.01.26 07:04:09 - (Max Files) T\n"},
      {10, "- 05.01.26 07:04:09 - (Max Kilos) T\n"},
      {11, "- 05.01.26 07:04:09 - (Max Minit) T\n"},
      {12, "+ 05.01.26 07:04:09 - (Sende Service) T\n"},
      {13, "+ 05.01.26 07:04:09 - (PasswortError) T\n"},
      {14, "+ 05.01.26 07:04:09 - (NoAccess) T\n"},
      {15, ": 05.01.26 07:04:09 - OurAka 2:240/100 Baud 28800\n"},
      {16, "! 05.01.26 07:04:09 - (Speicherfehler) T\n"},
      {17, "+ 05.01.26 07:04:09 - (NoRequest) T\n"},
      {18, "+ 05.01.26 07:04:09 - (Frec) T\n"},
      {19, "+ 05.01.26 07:04:09 - Mailer: T\n"},
      {21, "+ 05.01.26 07:04:09 - Varnek V1.02b" + kTag + " Gamma End\n\n"},
      {22, "+ 05.01.26 07:04:09 - (Sende RequestMail) T\n"},
      {23, "+ 05.01.26 07:04:09 - (Sende SendDatei) T\n"},
      {24, "+ 05.01.26 07:04:09 - (Sende SendMail)  T\n"},
      {25, "! 05.01.26 07:04:09 - (Can't open Responselist) T\n"},
      {26, "- 05.01.26 07:04:09 - (Max Requests) T\n"},
      {27, "+ 05.01.26 07:04:09 - (NotNewer) T\n"},
      {28, "- 05.01.26 07:04:09 - (Max Open) T\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(line(c.code, "T", 12345), c.expected);
  }
}

TEST(LogTest, UnknownCodesWriteNothing) {
  for (int code : {0, 20, 29, -1, 100}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(line(code, "T"), "");
  }
}

TEST(LogTest, SizesBeyondNineDigitsAreNotCut) {
  EXPECT_EQ(line(3, "F", 12345678901LL), "+ 05.01.26 07:04:09 - (Sende 12345678901) F\n");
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
    if (end == std::string::npos) end = bytes.size();
    std::string text = bytes.substr(at, end - at);
    std::size_t dash = text.find(" - ");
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
  write_log(run, 3, "A\\ONE.ZIP");
  EXPECT_EQ(logged(s).size(), 1u);  // not held unless asked

  HeldLogLines held(run, 3);
  write_log(run, 3, "A\\TWO.ZIP");
  write_log(run, 3, "A\\THREE.ZIP");
  EXPECT_EQ(logged(s).size(), 1u);
  write_log(run, 2, "A\\GONE.ZIP");
  const std::string sent = "+(Sende         0) A\\";
  EXPECT_EQ(logged(s), (std::vector<std::string>{sent + "ONE.ZIP", sent + "TWO.ZIP",
                                                 sent + "THREE.ZIP", "!(Fehlt) A\\GONE.ZIP"}));
  // A full buffer goes out by itself.
  const std::string name(200, 'N');
  std::size_t lines = 0;
  while (logged(s).size() == 4) {
    write_log(run, 3, name);
    ++lines;
    ASSERT_LE(lines * name.size(), 2 * kHeldLogBytes);
  }
  EXPECT_GE(lines * name.size(), kHeldLogBytes / 2);
  write_log(run, 3, "A\\LAST.ZIP");
  close_log(run);
  std::vector<std::string> all = logged(s);
  ASSERT_EQ(all.size(), 4 + lines + 1);
  EXPECT_EQ(all.back(), sent + "LAST.ZIP");
}
