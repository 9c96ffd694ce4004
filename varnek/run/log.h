// The activity log: one line per event, chosen by a numeric log code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/files.h"

struct Run;

// The log files opened in this run; the last one opened is written to. An
// earlier one stays open until the run ends.
struct LogStream {
  std::vector<HostFile> files;
  bool is_open() const { return !files.empty() && files.back().is_open(); }
  // A line and its text-mode form, their room kept from line to line.
  std::string line;
  std::string stored;
  // Lines of the code held_code (while a HeldLogLines asks for it) are
  // held, with the stamp of the first. They go out together with the next
  // line of another kind, when a line of another second comes, when they
  // fill kHeldLogBytes, when the HeldLogLines ends and when the log is
  // closed or another one opened.
  int held_code = 0;
  std::string held;
  std::string held_stamp;
};

// The most bytes of sent-file lines held before they are written.
inline constexpr std::size_t kHeldLogBytes = 16384;

// Opens path_text for appending and makes it the log stream. A file that
// cannot be opened leaves no log open (later lines are dropped).
void open_log(Run& run, std::string_view path_text);

// Closes every log file of the run, after writing the lines it holds.
void close_log(Run& run);

// Writes the lines of sent files that the log holds.
void flush_log(Run& run);

// The log line of a code, or empty for an unknown code. Date is DD.MM.YY,
// time HH:MM:SS. size is the file size (codes 3 and 7), our_address and baud
// are the values of code 15.
std::string format_log_line(int code, std::string_view date,
                            std::string_view time, std::string_view text,
                            int64_t size, std::string_view our_address,
                            int32_t baud);

// Writes one line of the code with the text into the open log, in a single
// write; a line of the code held is written with those of that code that
// follow it in the same second (see LogStream). Unknown codes
// and a closed log write nothing; write errors are ignored. Codes 3 and 7
// show run.counters.last_size; code 15 shows the chosen own address and
// the session's baud rate.
void write_log(Run& run, int code, std::string_view text);

// Holds the lines of one code while it lives: the runs of lines that come
// by the hundred (the request list's, the sent files') cost a write for a
// block of them instead of one each. The lines are the same, in the same
// order; a call killed meanwhile loses the lines of its last second.
class HeldLogLines {
 public:
  HeldLogLines(Run& run, int code);
  ~HeldLogLines();
  HeldLogLines(const HeldLogLines&) = delete;
  HeldLogLines& operator=(const HeldLogLines&) = delete;

 private:
  Run& run_;
  int previous_;
};

// "Varnek V1.02b" + target tag + suffix, e.g. " Gamma Begin".
std::string varnek_version_text(std::string_view suffix);
