// Support for the peer tests: bounded child processes, loopback ports, packets.
#include "peer_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Runs programs under a time limit, finds and probes loopback ports, and decodes packets and
// stored messages into plain structs for the tests to compare. A program run goes from
// Child::start through Child::wait, which falls back to Child::stop at the deadline; run_bounded
// joins these steps and collects the output. Both decoders read numbers with u16 and fixed fields
// with fixed_text, and hand the message text to split_text. Failures come back as -1, false, an
// empty value or an incomplete packet, so the caller has to check for them.
constexpr auto kPollStep = std::chrono::milliseconds(20);
constexpr int kGraceSeconds = 5;
constexpr std::size_t kPacketHeaderSize = 58;
constexpr std::size_t kMessageHeaderSize = 34;
constexpr std::size_t kMsgHeaderSize = 190;

// Reads a little-endian word: bytes 9C 13 give 0x139C, which is 5020. Past the end it returns -1,
// which no real word equals, so comparisons in the callers fail there without a bounds check of
// their own. The casts keep bytes from 0x80 up from turning negative.
int u16(const std::string& bytes, std::size_t at) {
  if (at + 2 > bytes.size()) return -1;
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The text from at up to its NUL (at most limit bytes); at moves past it.
bool take(const std::string& bytes, std::size_t& at, std::size_t limit, std::string& text) {
  // The limit includes the NUL, so 36 admits at most 35 characters. On failure neither at nor text
  // changes.
  std::size_t end = bytes.find('\0', at);
  if (end == std::string::npos || end - at >= limit) return false;
  text = bytes.substr(at, end - at);
  at = end + 1;
  return true;
}

// A field filled to its last byte has no NUL and comes back whole. substr throws when at lies
// beyond the end, so callers check the size first.
std::string fixed_text(const std::string& bytes, std::size_t at, std::size_t size) {
  std::string field = bytes.substr(at, size);
  return field.substr(0, field.find('\0'));
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Waits for pid until the deadline; true with its status when it ended.
bool reap_until(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    // An error from waitpid ends the loop too, as further polling would not bring the child back.
    // The child is polled before the clock is read, so even a limit of zero looks once.
    if (done == pid || done < 0) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollStep);
  }
}

}  // namespace

std::string find_program(std::string_view name) {
  std::vector<std::string> dirs;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream list(path);
    std::string dir;
    while (std::getline(list, dir, ':')) dirs.push_back(dir);
  }
  // Added after the PATH entries, so a program found in PATH wins.
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) dirs.emplace_back(dir);
  for (const std::string& dir : dirs) {
    std::string candidate = dir + "/" + std::string(name);
    // An empty PATH entry would turn into "/name" in the root directory, so it is passed over.
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  int port = -1;
  // Binding to port 0 makes the kernel pick a port, and getsockname writes the choice back into
  // address. The socket is closed before the return, so the port is not reserved for the caller.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

Child::~Child() { stop(); }

// True means only that the fork worked. A failed setup shows up later as exit code 126 from wait,
// a failed execv as 127. The object holds one pid, so wait or stop has to come before another
// start.
bool Child::start(const std::string& dir, const std::vector<std::string>& argv,
                  const std::string& output_path) {
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // Parent and child both set the group, so it exists whichever of them runs first; wait and
    // stop signal the whole group by its negative pid.
    setpgid(0, 0);
    // _exit rather than exit, so the forked copy neither runs the test program's exit handlers nor
    // flushes its buffered output a second time.
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    // Opened after the chdir, so a relative output path counts from dir.
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> raw;
    // The pointers refer to the strings in argv, which stay alive until execv replaces the
    // process. The list must end with a null pointer.
    for (const std::string& arg : argv) raw.push_back(const_cast<char*>(arg.c_str()));
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  setpgid(pid, pid);
  pid_ = pid;
  return true;
}

int Child::wait(int limit_seconds) {
  if (pid_ <= 0) return -1;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  // At the deadline stop ends the group and reaps the child.
  if (!reap_until(pid_, deadline, status)) {
    stop();
    return -1;
  }
  kill(-pid_, SIGKILL);  // whatever the child left behind in its group
  pid_ = -1;
  // A child ended by a signal has no exit code and also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Harmless to repeat: once the child is reaped pid_ is -1, so the destructor does nothing after a
// finished wait.
void Child::stop() {
  if (pid_ <= 0) return;
  int status = 0;
  kill(-pid_, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kGraceSeconds);
  if (!reap_until(pid_, deadline, status)) {
    kill(-pid_, SIGKILL);
    // This wait may block, since SIGKILL cannot be caught or ignored.
    waitpid(pid_, &status, 0);
  }
  // The child may have obeyed SIGTERM while others in its group did not; this ends them.
  kill(-pid_, SIGKILL);
  pid_ = -1;
}

bool wait_for_listener(int port, int limit_seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Each try takes a new socket, because one whose connect failed cannot be reused portably. The
    // successful try is closed at once, so the server sees one short connection without data.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(port);
    bool up = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (up) return true;
    std::this_thread::sleep_for(kPollStep);
  }
  return false;
}

BoundedResult run_bounded(const std::string& dir, const std::vector<std::string>& argv,
                          int limit_seconds) {
  BoundedResult result;
  std::string output_path = dir + "/.bounded-output";
  Child child;
  // If the start fails, the result keeps its defaults: exit code -1 and no output.
  if (!child.start(dir, argv, output_path)) return result;
  result.exit_code = child.wait(limit_seconds);
  // Read only after wait, when the program has ended and its group has been killed. The file has a
  // fixed name, so two runs at the same time need different directories.
  result.output = read_file(output_path);
  std::error_code ec;
  fs::remove(output_path, ec);
  return result;
}

// Adds to the message's lists without clearing them. "a\r\n\r\nb" gives the body lines "a", "" and
// "b".
void split_text(const std::string& text, Netmail& message) {
  std::string line;
  auto finish = [&message, &line] {
    if (!line.empty() && line[0] == '\x01') {
      message.kludges.push_back(line.substr(1));
    } else {
      message.body.push_back(line);
    }
    line.clear();
  };
  for (char c : text) {
    if (c == '\r') {
      finish();
    } else if (c != '\n') {
      line += c;
    }
  }
  // Keeps a last line that has no CR.
  if (!line.empty()) finish();
  while (!message.body.empty() && message.body.back().empty()) message.body.pop_back();
}

Packet parse_packet(const std::string& bytes) {
  Packet packet;
  // Anything too short or without type 2 at offset 18 returns the default packet, with complete
  // false and no messages.
  if (bytes.size() < kPacketHeaderSize || u16(bytes, 18) != 2) return packet;
  packet.orig_node = u16(bytes, 0);
  packet.dest_node = u16(bytes, 2);
  packet.orig_net = u16(bytes, 20);
  packet.dest_net = u16(bytes, 22);
  packet.password = fixed_text(bytes, 26, 8);
  packet.orig_zone = u16(bytes, 46);
  packet.dest_zone = u16(bytes, 48);

  std::size_t at = kPacketHeaderSize;
  // At the end of the data u16 gives -1 and the loop stops. The size check keeps the fixed fields
  // below inside the bytes.
  while (u16(bytes, at) == 2 && at + kMessageHeaderSize <= bytes.size()) {
    Netmail message;
    // The message header read here has no zones, so they come from the packet header.
    message.orig_zone = packet.orig_zone;
    message.dest_zone = packet.dest_zone;
    message.orig_node = u16(bytes, at + 2);
    message.dest_node = u16(bytes, at + 4);
    message.orig_net = u16(bytes, at + 6);
    message.dest_net = u16(bytes, at + 8);
    message.attribute = u16(bytes, at + 10);
    message.date = fixed_text(bytes, at + 14, 20);
    at += kMessageHeaderSize;
    std::string text;
    // The order of the calls matters, as each moves at to the next text. A message that breaks off
    // is dropped, while those before it stay in the packet and complete stays false.
    if (!take(bytes, at, 36, message.to) || !take(bytes, at, 36, message.from) ||
        !take(bytes, at, 72, message.subject) || !take(bytes, at, bytes.size(), text)) {
      return packet;
    }
    split_text(text, message);
    packet.messages.push_back(std::move(message));
  }
  // The zero word must be the last two bytes; data after it leaves the packet incomplete.
  packet.complete = u16(bytes, at) == 0 && at + 2 == bytes.size();
  return packet;
}

bool parse_msg_file(const std::string& bytes, Netmail& message) {
  if (bytes.size() < kMsgHeaderSize) return false;
  // Sender before recipient here, the reverse of the order in a packet.
  message.from = fixed_text(bytes, 0, 36);
  message.to = fixed_text(bytes, 36, 36);
  message.subject = fixed_text(bytes, 72, 72);
  message.date = fixed_text(bytes, 144, 20);
  message.dest_node = u16(bytes, 166);
  message.orig_node = u16(bytes, 168);
  message.orig_net = u16(bytes, 172);
  message.dest_net = u16(bytes, 174);
  message.dest_zone = u16(bytes, 176);
  message.orig_zone = u16(bytes, 178);
  message.dest_point = u16(bytes, 180);
  message.orig_point = u16(bytes, 182);
  message.attribute = u16(bytes, 186);
  std::string text = bytes.substr(kMsgHeaderSize);
  // Without a NUL the text runs to the end of the file.
  split_text(text.substr(0, text.find('\0')), message);
  return true;
}

// A file that cannot be opened reads as an empty string, just like an empty one.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void write_file(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> names_ending(const std::vector<std::string>& names,
                                      std::string_view suffix) {
  std::vector<std::string> found;
  for (const std::string& name : names) {
    // A shorter name would put the start of the comparison before its first character.
    if (name.size() < suffix.size()) continue;
    bool equal = std::equal(suffix.begin(), suffix.end(), name.end() - suffix.size(),
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                        std::tolower(static_cast<unsigned char>(b)); });
    if (equal) found.push_back(name);
  }
  return found;
}

ShortDir::ShortDir() {
  char name[] = "/tmp/vnpeer-XXXXXX";
  if (mkdtemp(name) != nullptr) path_ = name;
}

ShortDir::~ShortDir() {
  std::error_code ec;
  // The empty check covers a failed mkdtemp, and the error code keeps the destructor from
  // throwing.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

void set_mtime(const std::string& path, long long epoch) {
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(epoch);
  times[0].tv_nsec = 0;
  // The access time gets the same value, as utimensat takes both.
  times[1] = times[0];
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}
