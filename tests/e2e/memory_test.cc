// End-to-end: memory that runs out anywhere ends the run through the fatal exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "test_system.h"

namespace {

// A configuration with many MAGIC lines, so that memory runs out while it
// is read: in the list that grows or in any text made on the way.
void write_system(const Scratch& s) {
  test_system::MinimalSystem system;
  system.sysop.clear();
  for (int line = 0; line < 300000; ++line) {
    std::string n = std::to_string(line);
    system.config += "MAGIC NAME" + n + " C:\\FILES\\SOME\\PATH\\FILE" + n + ".ZIP\r\n";
  }
  test_system::write_system(s, system);
  s.write("call.srf", test_system::session_text(test_system::Caller{}));
  s.write("call.req", "FOO.ZIP\r\n");
}

// Under limits of the address space from tight to ample, every run either
// ends normally or through the memory error: console message, log code 16
// with a tag, the abort line and the count of closed files (the log and
// varnek.cfg), exit code 15. None dies of an exception nothing caught.
TEST(MemoryE2E, ExhaustedMemoryEndsThroughTheFatalExit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits give";
  Scratch s;
  write_system(s);
  int fatal_runs = 0, normal_runs = 0;
  for (int kilobytes = 8000; kilobytes <= 120000; kilobytes += 8000) {
    SCOPED_TRACE("limit " + std::to_string(kilobytes) + " KB");
    s.write("VARNEK.LOG", "");
    ProgramResult r = s.run("/bin/sh", {"-c", "ulimit -v " + std::to_string(kilobytes) +
                                                  " && exec " + varnek_path() + " call.srf 1"});
    if (r.exit_code == 0) {
      ++normal_runs;
      EXPECT_NE(r.out.find("\n\nDas war's...\n"), std::string::npos);
      continue;
    }
    ++fatal_runs;
    ASSERT_EQ(r.exit_code, 15) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0)
                               << r.err;
    const std::string tail = "\n\nSpeicherfehler !Anzahl der geschlossenen Files = 2\n";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    std::vector<std::string> log = split_lines(mask_log_times(s.read("VARNEK.LOG")));
    ASSERT_EQ(log.size(), 4u);
    EXPECT_TRUE(log[1] == "! DD.MM.YY HH:MM:SS - (Speicherfehler) magic\r" ||
                log[1] == "! DD.MM.YY HH:MM:SS - (Speicherfehler) allgemein\r")
        << log[1];
    EXPECT_EQ(log[2], "+ DD.MM.YY HH:MM:SS - Varnek V1.02b Gamma Fehlerhaft beendet\r");
  }
  EXPECT_GT(fatal_runs, 0);
  EXPECT_GT(normal_runs, 0);
}

}  // namespace
