// A datagram socket standing in for the system log, and the runs and line texts of the tests that read it.
#pragma once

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

namespace syslog_capture {

inline constexpr char kSocketVariable[] = "VARNEK_TEST_SYSLOG_SOCKET";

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
inline ProgramResult run_logged(const Scratch& s, const std::string& program,
                         const std::vector<std::string>& args, const std::string& socket_path) {
  setenv(kSocketVariable, socket_path.c_str(), 1);
  ProgramResult result = s.run(program, args);
  unsetenv(kSocketVariable);
  return result;
}

inline bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text of an RFC 3164 line of the ident at priority user.err,
// "<11>Mmm dd hh:mm:ss ident[pid]: text"; empty when the line has another form.
inline std::string message_of(const std::string& line, const std::string& ident) {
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

}  // namespace syslog_capture
