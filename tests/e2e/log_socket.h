// A datagram socket that stands in for the system log of a program run.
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

// Bound under /tmp (a socket path must stay short) for the life of the value.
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
  LogSocket(const LogSocket&) = delete;
  LogSocket& operator=(const LogSocket&) = delete;

  bool ready() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

  // The message texts of the ident's user.err lines that arrived so far;
  // a line of another form stays as it arrived.
  std::vector<std::string> take_messages(const std::string& ident) {
    std::vector<std::string> messages;
    char buffer[4096];
    for (;;) {
      ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0) break;
      messages.push_back(message_of(std::string(buffer, static_cast<std::size_t>(got)), ident));
    }
    return messages;
  }

  // Runs a program with the system log going to this socket.
  ProgramResult run(const Scratch& s, const std::string& program,
                    const std::vector<std::string>& args) const {
    setenv("VARNEK_TEST_SYSLOG_SOCKET", path_.c_str(), 1);
    ProgramResult result = s.run(program, args);
    unsetenv("VARNEK_TEST_SYSLOG_SOCKET");
    return result;
  }

 private:
  // "<11>Mmm dd hh:mm:ss ident[pid]: text" gives text.
  static std::string message_of(const std::string& line, const std::string& ident) {
    constexpr std::size_t kStampLength = 15;  // "Dec 20 12:00:00"
    const std::string head = "<11>";
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + kStampLength + 1) return line;
    std::string_view rest(line);
    rest.remove_prefix(head.size() + kStampLength);
    const std::string start = " " + ident + "[";
    if (rest.rfind(start, 0) != 0) return line;
    std::size_t end = rest.find("]: ");
    if (end == std::string_view::npos) return line;
    return std::string(rest.substr(end + 3));
  }

  std::string dir_;
  std::string path_;
  int fd_ = -1;
};
