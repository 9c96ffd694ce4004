// End-to-end tests of what a served call tells the sysop: a log it cannot use, and a system log kept short.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log_socket.h"
#include "served_fixture.h"

namespace {

using namespace syslog_capture;

class CallNoticeE2E : public served::ServedCall {
 protected:
  // Runs the call of the requests, under strace with strace_options when
  // there are any, with the system log captured into log_lines_.
  ProgramResult logged_call(const std::vector<std::string>& requests,
                            const std::vector<std::string>& strace_options = {}) {
    write_call(requests);
    LogSocket socket;
    EXPECT_TRUE(socket.ready());
    const std::vector<std::string> args = {"call.srf", "4"};
    ProgramResult r = strace_options.empty()
                          ? run_logged(s_, varnek_path(), args, socket.path())
                          : run_logged(s_, "env", traced(strace_options, varnek_path(), args),
                                       socket.path());
    log_lines_.clear();
    for (const std::string& line : socket.take()) log_lines_.push_back(message_of(line, "varnek"));
    return r;
  }

  static std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size())) {
      ++n;
    }
    return n;
  }

  std::vector<std::string> log_lines_;
};

// A log that cannot be opened or written is named once, on the console and
// in the system log, and the call is served all the same.
TEST_F(CallNoticeE2E, ALogThatCannotBeUsedIsNamedAndTheCallServed) {
  if (!strace_installed()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* name;
    std::vector<std::string> fault;
    std::string line;
  };
  const Case cases[] = {
      // as a read-only log, or one of another owner, refuses its opening
      {"not opened", {"-e", "trace=openat", "-e", "inject=openat:error=EACCES"},
       "Err:     Logdatei VARNEK.LOG kann nicht geoeffnet werden, nicht benutzt !"},
      // as a full disk refuses every line
      {"not written", {"-e", "trace=write", "-e", "inject=write:error=ENOSPC"},
       "Err:     Logdatei VARNEK.LOG kann nicht geschrieben werden !"},
  };
  write_set("HD", {{"AREA\\", "", 1}}, {{"A.ZIP", 1, "A"}, {"B.ZIP", 1, "B"}});
  file("AREA/A.ZIP", 3);
  file("AREA/B.ZIP", 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_.write("VARNEK.LOG", "");
    std::vector<std::string> fault = {"-P", s_.path("VARNEK.LOG"), "-P", "VARNEK.LOG"};
    fault.insert(fault.end(), c.fault.begin(), c.fault.end());
    ProgramResult r = logged_call({"A.ZIP", "B.ZIP"}, fault);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, "\n" + c.line + "\n"), 1u) << r.out;
    EXPECT_EQ(log_lines_, std::vector<std::string>{"Task 4: " + c.line});
    EXPECT_EQ(listed(), (std::vector<std::string>{host("AREA/A.ZIP"), host("AREA/B.ZIP")}));
    EXPECT_NE(r.out.find("\n\nDas war's...\n"), std::string::npos) << r.out;
    EXPECT_EQ(s_.read("VARNEK.LOG"), "");
  }
}

// Many files listed but not there (an area not mounted) fill the console
// and the activity log, one line each; the system log takes the first
// few and one line that counts the rest.
TEST_F(CallNoticeE2E, TheSystemLogTakesAFewMissingFilesAndCountsTheRest) {
  constexpr int kShown = 5;
  struct Case {
    int missing;
    int held_back;
  };
  for (const Case& c : {Case{kShown, 0}, Case{kShown + 1, 1}, Case{40, 40 - kShown}}) {
    SCOPED_TRACE(c.missing);
    std::vector<test_system::Entry> entries;
    std::vector<std::string> requests;
    for (int i = 0; i < c.missing; ++i) {
      std::string name = "F" + std::to_string(i) + ".ZIP";
      entries.push_back({name, 1, "weg"});
      requests.push_back(name);
    }
    write_set("HD", {{"AREA\\", "", 1}}, entries);
    s_.write("VARNEK.LOG", "");
    ProgramResult r = logged_call(requests);
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(count(r.out, " nicht vorhanden !\n"), static_cast<std::size_t>(c.missing));
    EXPECT_EQ(count(s_.read("VARNEK.LOG"), "(Fehlt) AREA\\"), static_cast<std::size_t>(c.missing));
    std::vector<std::string> expected;
    for (int i = 0; i < kShown; ++i) {
      expected.push_back("Task 4: Err:     File AREA\\F" + std::to_string(i) +
                         ".ZIP nicht vorhanden !");
    }
    if (c.held_back > 0) {
      expected.push_back("Task 4: Err:     " + std::to_string(c.held_back) +
                         " weitere Dateifehler dieses Anrufs nicht im Systemlog");
    }
    EXPECT_EQ(log_lines_, expected);
  }
}

// A call that ends by the fatal exit (its footer gone) still counts what
// it held back, before the line of its end.
TEST_F(CallNoticeE2E, AFatalEndCountsTheMissingFilesHeldBack) {
  std::vector<test_system::Entry> entries;
  std::vector<std::string> requests;
  for (int i = 0; i < 7; ++i) {
    entries.push_back({"F" + std::to_string(i) + ".ZIP", 1, "weg"});
    requests.push_back(entries.back().name);
  }
  write_set("HD", {{"AREA\\", "", 1}}, entries);
  std::filesystem::remove(s_.path("FOOTER.TXT"));
  ProgramResult r = logged_call(requests);
  EXPECT_EQ(r.exit_code, 15) << r.out;
  ASSERT_EQ(log_lines_.size(), 8u) << r.out;
  // the fatal line itself is never held back
  EXPECT_EQ(log_lines_[4], "Task 4: Err:     File AREA\\F4.ZIP nicht vorhanden !");
  EXPECT_EQ(log_lines_[5], "Task 4: Err: 11. Ich kann die Datei FOOTER.TXT nicht oeffnen !?!");
  EXPECT_EQ(log_lines_[6], "Task 4: Err:     2 weitere Dateifehler dieses Anrufs nicht im Systemlog");
  EXPECT_EQ(log_lines_[7].rfind("Task 4: Varnek V1.02b Gamma Fehlerhaft beendet", 0), 0u)
      << log_lines_[7];
}

}  // namespace
