// Console error messages and fatal aborts, also sent to the system log.
#pragma once

#include <string_view>

#include "common/host/entries.h"

struct Run;

// Shows the message on the console. A message that begins with "Err"
// (after its leading line ends) also goes to the system log, with the task
// number, so that a run under a daemonised mailer leaves its cause behind.
void show_error(Run& run, std::string_view cp437);

// Sends the fatal abort's text to the system log with the task number and
// the working directory (a wrong one is the usual cause under a mailer).
void log_fatal_abort(Run& run, std::string_view cp437);

// The most lines about single files (a file not there) that one call sends
// to the system log; the rest are counted, and the console and the
// activity log keep every one.
inline constexpr int kFileErrorsInSystemLog = 5;

// The count line of the file lines a call held back from the system log.
inline constexpr char kFileErrorsHeldBack[] =
    "Err:     %ld weitere Dateifehler dieses Anrufs nicht im Systemlog";

// show_error for a line about a single file: it reaches the system log
// only while the call has sent fewer than kFileErrorsInSystemLog of them.
void show_file_error(Run& run, std::string_view cp437);

// Sends kFileErrorsHeldBack with the count of the file lines held back
// so far, if there are any, and starts the count anew. Called when a call
// ends, in any way.
void report_held_back_file_errors(Run& run);

// Sends one line to the system log without a task number: for a run that
// got none (a wrong command line).
void system_log_line(std::string_view cp437);

// Why staging does not use the task's directory below TEMPDIR, as the
// console and varnek CFG say it ("ist ein Link", ...); nullptr for a
// directory that is used or is still to be made.
const char* distrust_reason(DirectoryStanding standing);
