// Checks of listed packets and varnek runs started without waiting, for the e2e tests.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "served_fixture.h"

namespace packets {

// The bytes of a file named by its full path, or empty.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Whether the bytes are one whole packet: header, names, kludge lines, a
// body that ends with a tearline, the NUL that ends the text and the two
// zero bytes that end the packet, nothing after them.
inline bool is_complete(const std::string& bytes) {
  std::string body = served::message_body(bytes);
  return body.size() > 3 && body.find('\0') == body.size() - 3 &&
         body.compare(body.size() - 3, 3, std::string(3, '\0')) == 0 &&
         body.find("\r\n--- Varnek/2") != std::string::npos;
}

// The paths of the packets a response list names (marks and CR cut off).
inline std::vector<std::string> listed_packets(const std::string& list) {
  std::vector<std::string> found;
  for (std::string line : split_lines(list)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find('/');
    if (start == std::string::npos || line.size() < 4 ||
        line.compare(line.size() - 4, 4, ".pkt") != 0) {
      continue;
    }
    found.push_back(line.substr(start));
  }
  return found;
}

// Expects every packet the list names to be complete or not there: no
// entry, or only the link that reserves the name and points nowhere (a
// mailer finds no file to send). Returns how many are there.
inline int expect_whole_or_absent(const std::string& list) {
  int present = 0;
  for (const std::string& path : listed_packets(list)) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
      EXPECT_EQ(errno, ENOENT) << path;
      continue;
    }
    ++present;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
    std::string bytes = read_file(path);
    EXPECT_TRUE(is_complete(bytes)) << path << " of " << bytes.size() << " bytes";
  }
  return present;
}

// Starts varnek in the scratch directory without waiting (under a frozen
// clock when faketime is given); its console goes to the named file.
inline pid_t start_varnek(const Scratch& s, const std::vector<std::string>& args,
                          const std::string& console, const std::string& faketime = "") {
  std::vector<std::string> argv;
  if (!faketime.empty()) argv = {"faketime", "-f", faketime};
  argv.push_back(varnek_path());
  argv.insert(argv.end(), args.begin(), args.end());
  std::string out = s.path(console);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(s.dir().c_str()) != 0) _exit(127);
    int in = open("/dev/null", O_RDONLY);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> raw;
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);
    execvp(raw[0], raw.data());
    _exit(127);
  }
  return pid;
}

// The exit code of a started run (128 + the signal that ended it).
inline int wait_for(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace packets
