// The activity log: one line per event, in the form of its log code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/host/files.h"

struct Run;

// The kinds of log line, each named after its form (its mark and the text
// before the line's own text). The numbers are the codes' numbers; no line
// shows them.
enum class LogCode {
  kAborted = 1,                // "+", the text, an empty line
  kMissing = 2,                // "!", "(Fehlt) "
  kSent = 3,                   // "+", "(Sende %9d) " with the file size
  kRequestFrom = 4,            // ":", "Request von "
  kPlain = 5,                  // "+", the text alone
  kNotFound = 6,               // "?", "(Not found) "
  kSentMagic = 7,              // "+", "(Sende Magic %9d) " with the file size
  kFileErrorNumber = 8,        // "!", "Datei-Fehler-Nr: "
  kMaxFiles = 9,               // "-", "(Max Files) "
  kMaxKilos = 10,              // "-", "(Max Kilos) "
  kMaxMinit = 11,              // "-", "(Max Minit) "
  kSentService = 12,           // "+", "(Sende Service) "
  kPasswordError = 13,         // "+", "(PasswortError) "
  kNoAccess = 14,              // "+", "(NoAccess) "
  kOurAka = 15,                // ":", "OurAka " address " Baud " rate
  kMemoryError = 16,           // "!", "(Speicherfehler) "
  kNoRequest = 17,             // "+", "(NoRequest) "
  kFrec = 18,                  // "+", "(Frec) "
  kMailer = 19,                // "+", "Mailer: "
  kGammaEnd = 21,              // "+", the version text and " Gamma End", an empty line
  kSentRequestMail = 22,       // "+", "(Sende RequestMail) "
  kSentSendDatei = 23,         // "+", "(Sende SendDatei) "
  kSentSendMail = 24,          // "+", "(Sende SendMail)  "
  kCantOpenResponseList = 25,  // "!", "(Can't open Responselist) "
  kMaxRequests = 26,           // "-", "(Max Requests) "
  kNotNewer = 27,              // "+", "(NotNewer) "
  kMaxOpen = 28,               // "-", "(Max Open) "
};

// The log files opened in this run; the last one opened is written to. An
// earlier one stays open until the run ends.
struct LogStream {
  std::vector<HostFile> files;
  bool is_open() const { return !files.empty() && files.back().is_open(); }
  // A line and its text-mode form, their room kept from line to line.
  std::string line;
  std::string stored;
  // The date and time of the lines of the second written last.
  int64_t stamp_second = 0;
  std::string stamp_date;
  std::string stamp_time;
  // Lines of the code held_code (while a HeldLogLines asks for it) are
  // held, with the stamp of the first. They go out together with the next
  // line of another kind, when a line of another second comes, when they
  // fill kHeldLogBytes, when the HeldLogLines ends and when the log is
  // closed or another one opened.
  std::optional<LogCode> held_code;
  std::string held;
  std::string held_stamp;
  // The name of the log opened last, as its key gave it, and whether a
  // write that failed has been named (once a run).
  std::string path;
  bool write_failure_shown = false;
};

// The most bytes of sent-file lines held before they are written.
inline constexpr std::size_t kHeldLogBytes = 16384;

// Opens path_text for appending and makes it the log stream. A file that
// cannot be opened leaves no log open (later lines are dropped) and is
// named in an "Err" line on the console and in the system log (in the
// configuration test only one that is no regular file).
void open_log(Run& run, std::string_view path_text);

// Closes every log file of the run, after writing the lines it holds.
void close_log(Run& run);

// Writes the lines of sent files that the log holds.
void flush_log(Run& run);

// The log line of a code, or empty for a value that names no code. Date is
// DD.MM.YY, time HH:MM:SS. size is the file size (kSent, kSentMagic),
// our_address and baud are the values of kOurAka.
std::string format_log_line(LogCode code, std::string_view date,
                            std::string_view time, std::string_view text,
                            int64_t size, std::string_view our_address,
                            int32_t baud);

// Writes one line of the code with the text into the open log, in a single
// write; a line of the code held is written with those of that code that
// follow it in the same second (see LogStream). Unknown codes
// and a closed log write nothing; the first write error of a run is named
// in an "Err" line on the console and in the system log. kSent and
// kSentMagic show run.counters.last_size; kOurAka shows the chosen own
// address and the session's baud rate.
void write_log(Run& run, LogCode code, std::string_view text);

// Holds the lines of one code while it lives: the runs of lines that come
// by the hundred (the request list's, the sent files') cost a write for a
// block of them instead of one each. The lines are the same, in the same
// order; a call killed meanwhile loses the lines of its last second.
class HeldLogLines {
 public:
  HeldLogLines(Run& run, LogCode code);
  ~HeldLogLines();
  HeldLogLines(const HeldLogLines&) = delete;
  HeldLogLines& operator=(const HeldLogLines&) = delete;

 private:
  Run& run_;
  std::optional<LogCode> previous_;
};
