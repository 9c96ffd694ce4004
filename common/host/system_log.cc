// The system log: syslog(3), or for tests a datagram socket named in the environment.
#include "common/host/system_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include "common/host/console.h"

namespace {

bool is_edge_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// An RFC 3164 line as the C library sends it to the local log socket:
// "<PRI>Mmm dd hh:mm:ss ident[pid]: text".
std::string datagram_line(std::string_view ident, const std::string& text) {
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  }
  char head[96];
  std::snprintf(head, sizeof head, "<%d>%s ", LOG_USER | LOG_ERR, stamp);
  return head + std::string(ident) + "[" + std::to_string(::getpid()) + "]: " + text;
}

// Sends without waiting: a full or missing socket loses the line, nothing
// else. The socket is made once and kept, so a run with many error lines
// costs one system call for each.
void send_to_socket(const char* socket_path, const std::string& line) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(socket_path) >= sizeof address.sun_path) return;
  std::strcpy(address.sun_path, socket_path);
  static int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ssize_t sent = ::sendto(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<const sockaddr*>(&address), sizeof address);
  (void)sent;
}

// Opens the system log once per ident; the C library then keeps its
// connection for every further line instead of connecting for each. False
// when no system log listens: the C library would try to connect again for
// every line, so a run with many error lines sends none at all.
bool open_system_log(std::string_view ident) {
  static const bool listening = ::access(_PATH_LOG, F_OK) == 0;
  if (!listening) return false;
  // openlog keeps the pointer, so the ident lives as long as the process.
  static std::string opened;
  if (!opened.empty() && opened == ident) return true;
  opened.assign(ident);
  // No LOG_CONS: without a system log nothing is written anywhere else.
  ::openlog(opened.c_str(), LOG_PID, LOG_USER);
  return true;
}

}  // namespace

std::string system_log_text(std::string_view cp437) {
  while (!cp437.empty() && is_edge_blank(cp437.front())) cp437.remove_prefix(1);
  while (!cp437.empty() && is_edge_blank(cp437.back())) cp437.remove_suffix(1);
  std::string flat(cp437);
  for (char& c : flat) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return cp437_to_utf8(flat);
}

void system_log_error(std::string_view ident, std::string_view cp437) {
  std::string text = system_log_text(cp437);
  const char* test_socket = std::getenv(kTestSyslogSocketVariable);
  if (test_socket != nullptr && test_socket[0] != '\0') {
    send_to_socket(test_socket, datagram_line(ident, text));
    return;
  }
  if (open_system_log(ident)) ::syslog(LOG_ERR, "%s", text.c_str());
}
