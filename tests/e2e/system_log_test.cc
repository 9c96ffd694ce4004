// End-to-end tests of the system log: errors and fatal aborts arrive, nothing else does.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"

namespace {

constexpr char kSocketVariable[] = "VARNEK_TEST_SYSLOG_SOCKET";

// A datagram socket standing in for the system log, bound under /tmp
// (a socket path must stay short) for the life of the value.
class LogSocket {
 public:
  LogSocket() {
    char dir[] = "/tmp/vnlog-XXXXXX";
    if (mkdtemp(dir) == nullptr) return;
    dir_ = dir;
    path_ = dir_ + "/log";
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~LogSocket() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ready() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // A path in the same directory where nothing listens.
  std::string dead_path() const { return dir_ + "/none"; }

  // Every datagram that has arrived so far.
  std::vector<std::string> take() {
    std::vector<std::string> lines;
    char buffer[4096];
    for (;;) {
      ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0) break;
      lines.emplace_back(buffer, static_cast<std::size_t>(got));
    }
    return lines;
  }

 private:
  std::string dir_;
  std::string path_;
  int fd_ = -1;
};

// Runs a program with the system log variable set to socket_path.
ProgramResult run_logged(const Scratch& s, const std::string& program,
                         const std::vector<std::string>& args, const std::string& socket_path) {
  setenv(kSocketVariable, socket_path.c_str(), 1);
  ProgramResult result = s.run(program, args);
  unsetenv(kSocketVariable);
  return result;
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text of an RFC 3164 line of the ident at priority user.err,
// "<11>Mmm dd hh:mm:ss ident[pid]: text"; empty when the line has another form.
std::string message_of(const std::string& line, const std::string& ident) {
  constexpr std::size_t kStampLength = 15;  // "Dec 20 12:00:00"
  const std::string head = "<11>";
  if (line.rfind(head, 0) != 0 || line.size() < head.size() + kStampLength + 1) return "";
  std::string_view stamp(line.data() + head.size(), kStampLength);
  if (stamp[3] != ' ' || stamp[6] != ' ' || stamp[9] != ':' || stamp[12] != ':') return "";
  std::string_view rest(line);
  rest.remove_prefix(head.size() + kStampLength);
  const std::string start = " " + ident + "[";
  if (rest.rfind(start, 0) != 0) return "";
  rest.remove_prefix(start.size());
  std::size_t end = rest.find("]: ");
  if (end == std::string_view::npos || !all_digits(rest.substr(0, end))) return "";
  return std::string(rest.substr(end + 3));
}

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
