// Support for the peer tests: bounded child processes, loopback ports, packets.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

// The full path of an installed program, searched in PATH and the system
// directories (binkd lives in /usr/sbin); empty when it is not there.
std::string find_program(std::string_view name);

// A TCP port on 127.0.0.1 that was free when asked (the kernel's choice).
int free_port();

// A child process in its own process group, started in a directory with its
// output going to a file. The destructor stops it, so nothing outlives a test.
class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts argv[0] (a full path) in dir; stdin is /dev/null.
  bool start(const std::string& dir, const std::vector<std::string>& argv,
             const std::string& output_path);
  // Waits at most limit_seconds for the end; then kills the group. Returns
  // the exit code, or -1 when it had to be killed.
  int wait(int limit_seconds);
  // Ends the group: SIGTERM, a short grace, then SIGKILL; reaps the child.
  void stop();
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Whether something accepts connections on 127.0.0.1:port within the limit.
bool wait_for_listener(int port, int limit_seconds);

struct BoundedResult {
  int exit_code = -1;  // -1 when the program had to be killed
  std::string output;  // standard output and error together
};

// Runs a program in dir and waits at most limit_seconds for it.
BoundedResult run_bounded(const std::string& dir, const std::vector<std::string>& argv,
                          int limit_seconds);

// One netmail of a packet or of a *.MSG file, decoded for checks.
struct Netmail {
  std::string from, to, subject, date;
  int orig_zone = 0, orig_net = 0, orig_node = 0, orig_point = 0;
  int dest_zone = 0, dest_net = 0, dest_node = 0, dest_point = 0;
  int attribute = 0;
  std::vector<std::string> kludges;  // without the 0x01
  std::vector<std::string> body;     // lines cut at CR, LF dropped, trailing empty lines cut
};

struct Packet {
  bool complete = false;  // header, messages and the end mark are all there
  int orig_zone = 0, orig_net = 0, orig_node = 0;
  int dest_zone = 0, dest_net = 0, dest_node = 0;
  std::string password;
  std::vector<Netmail> messages;  // zones and points taken from the packet header
};

// Decodes a type 2+ packet file's bytes.
Packet parse_packet(const std::string& bytes);

// Decodes a stored message (*.MSG, 190-byte header and its text).
bool parse_msg_file(const std::string& bytes, Netmail& message);

// Splits a message text into kludges and body lines as Netmail holds them.
void split_text(const std::string& text, Netmail& message);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);
// The names in a directory, sorted; empty when it does not exist.
std::vector<std::string> list_dir(const std::string& path);
// Names in a directory that end with suffix (compared ignoring case).
std::vector<std::string> names_ending(const std::vector<std::string>& names,
                                      std::string_view suffix);

// A directory under /tmp with a short name, removed with everything in it
// at the end of its scope. The tests that need long spool paths build them
// below it on purpose.
class ShortDir {
 public:
  ShortDir();
  ~ShortDir();
  ShortDir(const ShortDir&) = delete;
  ShortDir& operator=(const ShortDir&) = delete;
  const std::string& path() const { return path_; }
  std::string sub(std::string_view relative) const { return path_ + "/" + std::string(relative); }

 private:
  std::string path_;
};

// Sets a file's last-write time (seconds since the epoch).
void set_mtime(const std::string& path, long long epoch);
