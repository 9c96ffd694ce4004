// End-to-end tests of varnek's start-up, configuration test and fatal exit.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kTag = VARNEK_TARGET_TAG;

std::string banner() {
  std::string bar = " Varnek/2 V1.02b" + kTag;
  bar.append(79 - bar.size(), ' ');
  return "\033[2J\033[44m" + bar + "\033[40m\n" + std::string(79, '\xC4') + "\n";
}

const std::string kUsage =
    "\n\nAufruf z.B.: Varnek C:\\binkley\\%1 Task"
    "\n(dabei ist %1 die Srif-Datei des Mailers und"
    "\nTask die jeweilige Tasknummer)\n\n"
    "\noder\n\nAufruf: Varnek CFG\nzum Test der varnek.cfg\n\n";

}  // namespace

TEST(StartupE2E, UsageForNoneOrThreeArgumentsBannerOnlyForOne) {
  Scratch s;
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, banner() + kUsage},
      {{"a", "b", "c"}, banner() + kUsage},
      {{"x"}, banner()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    ProgramResult r = s.varnek(c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(StartupE2E, ConfigurationTestNumbersLinesOpensLogAndMakesTempDir) {
  Scratch s;
  s.write("varnek.cfg", "; test\r\nLOGFILE cfg@task.log\r\nTEMPDIR tmp\r\nMUSIK\r\n");
  s.make_dir("tmp");
  for (const char* mode : {"cfg", "CFG", "Cfg"}) {
    SCOPED_TRACE(mode);
    ProgramResult r = s.varnek({mode}, "2026-01-05 07:04:09");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner() + "\n\nTeste varnek.cfg mit Task 1\n\n" +
                         "\nPr\x81" "fe Zeile 0\nPr\x81" "fe Zeile 1\nPr\x81" "fe Zeile 2" +
                         "\nPr\x81" "fe Zeile 3\n\nScheinbar alles ok...\n");  // no bell
  }
  // TMP\1 resolves to the existing tmp; the log is created as upper-cased.
  EXPECT_TRUE(s.exists("tmp/1"));
  std::string start = "+ 05.01.26 07:04:09 - Varnek V1.02b" + kTag + " Gamma Begin\r\n";
  EXPECT_EQ(s.read("CFG1.LOG"), start + start + start);  // and no end line
}

TEST(StartupE2E, MissingConfigurationIsFatal) {
  Scratch s;
  ProgramResult r = s.varnek({"session.srf", "1"});
  EXPECT_EQ(r.exit_code, 15);
  EXPECT_EQ(r.out, banner() +
                       "\nErr: 8. Ich kann die Datei varnek.cfg nicht oeffnen !?!\n"
                       "Anzahl der geschlossenen Files = 0\n");
}

TEST(StartupE2E, SessionRunRingsBellAndCountsOpenFilesOnFatalExit) {
  Scratch s;
  // A session file that does not exist ends the run after the bell; the two
  // log files opened by the configuration are closed and counted.
  s.write("varnek.cfg",
          "LOGFILE first.log\nLOGFILE vn@TASK.log\nMUSIK\n");
  ProgramResult r = s.varnek({"missing.srf", "3x"}, "2026-03-05 07:04:09");
  EXPECT_EQ(r.exit_code, 15);
  EXPECT_EQ(r.out, banner() + "\x07\x07" +
                       "\nErr: 7. Ich kann die Datei missing.srf nicht oeffnen !?!\n"
                       "Anzahl der geschlossenen Files = 2\n");
  std::string begin = "+ 05.03.26 07:04:09 - Varnek V1.02b" + kTag + " Gamma Begin\r\n";
  EXPECT_EQ(s.read("FIRST.LOG"), begin);
  // The task number 3x reads as 3; later lines go to the log named last.
  EXPECT_EQ(s.read("VN3.LOG"), begin +
                                   "! 05.03.26 07:04:09 - Datei-Fehler-Nr:  7\r\n"
                                   "+ 05.03.26 07:04:09 - Varnek V1.02b Gamma Fehlerhaft beendet\r\n\r\n");
}

TEST(StartupE2E, NoLogfileWritesNoLog) {
  Scratch s;
  s.write("varnek.cfg", "PKTPATH .\n");
  ProgramResult r = s.varnek({"missing.srf", "1"});
  EXPECT_EQ(r.exit_code, 15);
  std::vector<std::string> files = s.list(".");
  EXPECT_EQ(files, std::vector<std::string>{"varnek.cfg"});
}
