// End-to-end tests of the system log: errors and fatal aborts arrive, nothing else does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "log_socket.h"

namespace {

using namespace syslog_capture;

struct LogCase {
  const char* name;
  const char* program;  // "varnek" or "tolvik"
  std::vector<std::string> files;  // name, bytes, name, bytes, ...
  std::vector<std::string> args;
  int exit_code;
  std::vector<std::string> messages;  // the texts that arrive, in order
};

const std::string kAbort = "Varnek V1.02b Gamma Fehlerhaft beendet (Verzeichnis ";

TEST(SystemLogE2E, ErrorsAndFatalAbortsArriveAndNothingElse) {
  const std::string ok_config = "LOGFILE v.log\r\nTEMPDIR tmp\r\n";
  const LogCase cases[] = {
      {"missing configuration", "varnek", {}, {"call.srf", "3"}, 15,
       {"Task 3: Err: 8. Ich kann die Datei varnek.cfg nicht oeffnen !?!", "Task 3: " + kAbort}},
      // The name is code page 437 on the console and UTF-8 in the log.
      {"missing session file", "varnek", {"varnek.cfg", ok_config}, {"anruf\x81.srf", "1"}, 15,
       {"Task 1: Err: 7. Ich kann die Datei anruf\xC3\xBC.srf nicht oeffnen !?!", "Task 1: " + kAbort}},
      {"configuration test", "varnek", {"varnek.cfg", ok_config}, {"CFG"}, 0, {}},
      // An exec line without its task number, or with a word too many,
      // serves nothing; the line says what it got.
      {"session file without a task number", "varnek", {"varnek.cfg", ok_config},
       {"call.srf"}, 0,
       {"Err:     Falscher Aufruf mit 1 Argument(en): call.srf - erwartet: Srif-Datei Task"}},
      {"three arguments", "varnek", {"varnek.cfg", ok_config}, {"call.srf", "2", "x\ty"}, 0,
       {"Err:     Falscher Aufruf mit 3 Argument(en): call.srf 2 x y - erwartet: Srif-Datei "
        "Task"}},
      {"varnek usage", "varnek", {}, {}, 0, {}},
      {"tolvik without its configuration", "tolvik", {}, {"-H"}, 1,
       {"Err: Ich kann die Datei tolvik.cfg nicht oeffnen !?!"}},
      {"tolvik usage", "tolvik", {}, {}, 0, {}},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s(std::string("SystemLogE2E_") + c.name);
    for (std::size_t i = 0; i + 1 < c.files.size(); i += 2) s.write(c.files[i], c.files[i + 1]);
    s.make_dir("tmp");
    LogSocket log;
    ASSERT_TRUE(log.ready());
    const std::string program = std::string(c.program) == "varnek" ? varnek_path() : tolvik_path();
    ProgramResult plain = s.run(program, c.args);
    ProgramResult logged = run_logged(s, program, c.args, log.path());
    EXPECT_EQ(logged.exit_code, c.exit_code);
    // The console is the same with or without a system log.
    EXPECT_EQ(logged.out, plain.out);

    std::vector<std::string> lines = log.take();
    ASSERT_EQ(lines.size(), c.messages.size()) << (lines.empty() ? "" : lines[0]);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string text = message_of(lines[i], c.program);
      std::string expected = c.messages[i];
      // The abort names the working directory.
      if (expected.ends_with(kAbort)) expected += std::filesystem::canonical(s.dir()).string() + ")";
      EXPECT_EQ(text, expected) << lines[i];
    }
  }
}

// A log path that names no file (a directory here) is refused with one
// line that reaches the system log too; the run goes on without its log.
TEST(SystemLogE2E, ALogThatIsNoFileIsNamed) {
  Scratch s;
  s.write("varnek.cfg", "LOGFILE v.log\r\nTEMPDIR tmp\r\n");
  s.make_dir("tmp");
  s.make_dir("v.log");
  LogSocket log;
  ASSERT_TRUE(log.ready());
  ProgramResult logged = run_logged(s, varnek_path(), {"call.srf", "2"}, log.path());
  EXPECT_EQ(logged.exit_code, 15);
  const std::string refusal = "Err:     Logdatei V.LOG ist keine Datei, nicht benutzt !";
  EXPECT_NE(logged.out.find("\n" + refusal + "\n"), std::string::npos) << logged.out;
  std::vector<std::string> lines = log.take();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(message_of(lines[0], "varnek"), "Task 2: " + refusal) << lines[0];
  EXPECT_EQ(message_of(lines[1], "varnek"),
            "Task 2: Err: 7. Ich kann die Datei call.srf nicht oeffnen !?!");
  EXPECT_TRUE(s.list("v.log").empty());
}

TEST(SystemLogE2E, NoSystemLogChangesNothing) {
  Scratch s;
  LogSocket log;
  ASSERT_TRUE(log.ready());
  ProgramResult plain = s.varnek({"call.srf", "1"});
  ProgramResult logged = run_logged(s, varnek_path(), {"call.srf", "1"}, log.dead_path());
  EXPECT_EQ(logged.exit_code, 15);
  EXPECT_EQ(logged.out, plain.out);
  EXPECT_EQ(logged.err, plain.err);
}

}  // namespace
