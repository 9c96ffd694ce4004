// The system log: error lines of the programs for syslog(3).
#pragma once

#include <string>
#include <string_view>

// The environment variable that, for tests only, names a datagram socket
// that takes the lines instead of syslog(3). The programs read no other
// variable; an operator never sets it.
inline constexpr char kTestSyslogSocketVariable[] = "VARNEK_TEST_SYSLOG_SOCKET";

// Sends one line at priority LOG_ERR under the ident (the program's name,
// with its process id). The text is code page 437; it goes out as UTF-8,
// leading and trailing line ends and blanks dropped and every other control
// character shown as a blank, so one message stays one line. Nothing is
// reported when no system log takes it: a run never depends on it.
void system_log_error(std::string_view ident, std::string_view cp437);

// The text of a line as system_log_error sends it: trimmed, control
// characters as blanks, UTF-8.
std::string system_log_text(std::string_view cp437);
