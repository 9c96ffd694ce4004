// Console error messages and fatal aborts, also sent to the system log.
#pragma once

#include <string_view>

struct Run;

// Shows the message on the console. A message that begins with "Err"
// (after its leading line ends) also goes to the system log, with the task
// number, so that a run under a daemonised mailer leaves its cause behind.
void show_error(Run& run, std::string_view cp437);

// Sends the fatal abort's text to the system log with the task number and
// the working directory (a wrong one is the usual cause under a mailer).
void log_fatal_abort(Run& run, std::string_view cp437);
