// Console error messages and fatal aborts, also sent to the system log.
#include "varnek/run/error_report.h"

#include <string>

#include "common/host/console.h"
#include "common/host/path.h"
#include "common/host/system_log.h"
#include "common/text.h"
#include "varnek/run/run.h"

namespace {

constexpr char kIdent[] = "varnek";

// Joins prefix and message into one log line, so for task 3 the text "Err: 5" goes out as "Task 3:
// Err: 5".
void send_with_task(const Run& run, std::string_view cp437) {
  std::string line = "Task " + decimal_text(run.task) + ": ";
  line += cp437;
  system_log_error(kIdent, line);
}

}  // namespace

void show_error(Run& run, std::string_view cp437) {
  console_write(cp437);
  // Only the system log's copy loses its leading line ends; without this, "\nErr: 5" would fail
  // the test for "Err" below.
  std::string_view text = cp437;
  while (!text.empty() && text.front() == '\n') text.remove_prefix(1);
  if (text.starts_with("Err")) send_with_task(run, text);
}

void show_file_error(Run& run, std::string_view cp437) {
  FileErrorLines& lines = run.file_error_lines;
  // With a limit of 5, the sixth line leaves sent at 5, raises held_back to 1 and reaches the
  // console alone.
  if (lines.sent < kFileErrorsInSystemLog) {
    ++lines.sent;
    show_error(run, cp437);
    return;
  }
  ++lines.held_back;
  console_write(cp437);
}

void report_held_back_file_errors(Run& run) {
  FileErrorLines& lines = run.file_error_lines;
  if (lines.held_back > 0) send_with_task(run, format_text(kFileErrorsHeldBack, lines.held_back));
  // Clears sent as well, so a second report in a row sends nothing and later lines get the full
  // allowance again.
  lines = {};
}

void system_log_line(std::string_view cp437) { system_log_error(kIdent, cp437); }

void log_fatal_abort(Run& run, std::string_view cp437) {
  std::string line(cp437);
  line += " (Verzeichnis ";
  line += absolute_path("");
  line += ")";
  send_with_task(run, line);
}

const char* distrust_reason(DirectoryStanding standing) {
  switch (standing) {
    case DirectoryStanding::kLink:
      return "ist ein Link";
    case DirectoryStanding::kNoDirectory:
      return "ist kein Verzeichnis";
    case DirectoryStanding::kOtherOwner:
      // \x94 is the CP437 o umlaut; the escape ends there because "r" is no hex digit.
      return "geh\x94rt einem anderen Benutzer";
    case DirectoryStanding::kOpenToOthers:
      return "ist f\x81r andere beschreibbar";
    case DirectoryStanding::kOwn:
    case DirectoryStanding::kMissing:
      break;
  }
  // Callers must test for null before using the result as text.
  return nullptr;
}
