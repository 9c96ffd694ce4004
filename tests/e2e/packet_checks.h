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
  return s.start(argv, console);
}

}  // namespace packets
