// End-to-end calls with and without LOGUTF8: the activity log's coding and
// line ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "test_system.h"

namespace {

// Whether each line of the log ends in CR LF.
std::vector<bool> crlf_ends(const std::string& log) {
  std::vector<bool> ends;
  for (const std::string& line : split_lines(log)) {
    ends.push_back(!line.empty() && line.back() == '\r');
  }
  return ends;
}

}  // namespace

TEST(LogUtf8E2E, TheKeyWritesTheLinesAfterItInUtf8WithLineFeeds) {
  const std::string kCp437Caller = "J\x94rg M\x81ller";
  struct Case {
    const char* name;
    std::string log_lines;  // LOGFILE and LOGUTF8 in their order
    std::string request_line;
    bool start_line_crlf;   // the start line, written at LOGFILE
    bool other_lines_crlf;
  } cases[] = {
      {"without the key", "LOGFILE VARNEK.LOG\r\n", "Request von " + kCp437Caller + " 2:240/5",
       true, true},
      {"key before LOGFILE", "LOGUTF8\r\nLOGFILE VARNEK.LOG\r\n",
       "Request von J\xC3\xB6rg M\xC3\xBCller 2:240/5", false, false},
      {"key after LOGFILE", "LOGFILE VARNEK.LOG\r\nLOGUTF8\r\n",
       "Request von J\xC3\xB6rg M\xC3\xBCller 2:240/5", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s;
    test_system::MinimalSystem system;
    system.files.log = "";
    system.config = c.log_lines;
    test_system::write_system(s, system);
    test_system::Caller caller;
    caller.sysop = kCp437Caller;
    s.write("call.srf", test_system::session_text(caller));
    s.write("call.req", "FOO.ZIP\r\n");
    ProgramResult r = s.varnek({"call.srf", "1"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string log = s.read("VARNEK.LOG");
    EXPECT_NE(log.find(c.request_line), std::string::npos) << log;
    std::vector<bool> ends = crlf_ends(log);
    ASSERT_GT(ends.size(), 3u) << log;
    EXPECT_EQ(ends[0], c.start_line_crlf) << log;
    // Every line after the start line, the empty one after the end line too.
    for (std::size_t i = 1; i < ends.size(); ++i) {
      EXPECT_EQ(ends[i], c.other_lines_crlf) << i << "\n" << log;
    }
    EXPECT_NE(log.find("Gamma End"), std::string::npos);
  }
}
