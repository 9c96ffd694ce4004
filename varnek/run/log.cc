// The activity log: one line per event, in the form of its log code.
#include "varnek/run/log.h"

#include "common/host/clock.h"
#include "common/host/console.h"
#include "common/host/ownership.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/run/error_report.h"
#include "varnek/run/run.h"

namespace {

constexpr char kLogNotAFile[] = "\nErr:     Logdatei %s ist keine Datei, nicht benutzt !\n";
constexpr char kLogNotOpened[] =
    "\nErr:     Logdatei %s kann nicht geoeffnet werden, nicht benutzt !\n";
constexpr char kLogNotWritten[] = "\nErr:     Logdatei %s kann nicht geschrieben werden !\n";

// The fixed text around the text of each code; "%s %s" are date and time.
struct LogForm {
  LogCode code;
  const char* mark_and_head;  // up to and including " - "
  const char* before_text;    // between " - " and the text
  const char* after_text;     // line end (and the empty line)
};

constexpr LogForm kForms[] = {
    {LogCode::kAborted, "+", "", "\n\n"},
    {LogCode::kMissing, "!", "(Fehlt) ", "\n"},
    {LogCode::kRequestFrom, ":", "Request von ", "\n"},
    {LogCode::kPlain, "+", "", "\n"},
    {LogCode::kNotFound, "?", "(Not found) ", "\n"},
    {LogCode::kFileErrorNumber, "!", "Datei-Fehler-Nr: ", "\n"},
    {LogCode::kMaxFiles, "-", "(Max Files) ", "\n"},
    {LogCode::kMaxKilos, "-", "(Max Kilos) ", "\n"},
    {LogCode::kMaxMinit, "-", "(Max Minit) ", "\n"},
    {LogCode::kSentService, "+", "(Sende Service) ", "\n"},
    {LogCode::kPasswordError, "+", "(PasswortError) ", "\n"},
    {LogCode::kNoAccess, "+", "(NoAccess) ", "\n"},
    {LogCode::kMemoryError, "!", "(Speicherfehler) ", "\n"},
    {LogCode::kNoRequest, "+", "(NoRequest) ", "\n"},
    {LogCode::kFrec, "+", "(Frec) ", "\n"},
    {LogCode::kMailer, "+", "Mailer: ", "\n"},
    {LogCode::kSentRequestMail, "+", "(Sende RequestMail) ", "\n"},
    {LogCode::kSentSendDatei, "+", "(Sende SendDatei) ", "\n"},
    {LogCode::kSentSendMail, "+", "(Sende SendMail)  ", "\n"},
    {LogCode::kCantOpenResponseList, "!", "(Can't open Responselist) ", "\n"},
    {LogCode::kMaxRequests, "-", "(Max Requests) ", "\n"},
    {LogCode::kNotNewer, "+", "(NotNewer) ", "\n"},
    {LogCode::kMaxOpen, "-", "(Max Open) ", "\n"},
};

// Three date or time fields as "%02d<sep>%02d<sep>%02d" of the last two
// digits of each gives them (8 characters, held without an allocation).
std::string two_digit_fields(int first, int second, int third, char separator) {
  if (first < 0 || second < 0 || third < 0) {
    return format_text("%02d%c%02d%c%02d", first % 100, separator, second % 100,
                       separator, third % 100);
  }
  const int fields[] = {first % 100, second % 100, third % 100};
  char room[8];
  for (int i = 0; i < 3; ++i) {
    room[i * 3] = static_cast<char>('0' + fields[i] / 10);
    room[i * 3 + 1] = static_cast<char>('0' + fields[i] % 10);
    if (i < 2) room[i * 3 + 2] = separator;
  }
  return std::string(room, sizeof room);
}

// Appends a text to a log line with every control character in it (a CR,
// a ^A, a line end, a tab) shown as a blank: whatever the text holds, it
// stays within its line, and the only control characters of the log are
// its line ends.
void append_blanked(std::string& line, std::string_view text) {
  std::size_t from = line.size();
  line += text;
  for (std::size_t at = from; (at = find_control(line, at)) != std::string::npos; ++at) {
    line[at] = ' ';
  }
}

// Room for the fixed parts of any line besides its text and address.
constexpr std::size_t kLineRoom = 64;
constexpr std::size_t kSizeWidth = 9;

}  // namespace

void open_log(Run& run, std::string_view path_text) {
  flush_log(run);
  HostFile file;
  // A log that cannot be opened leaves no log: later lines are dropped.
  // It is named (one that is no file, a FIFO, a device, a directory, in
  // its own words), since the call then goes on without its log. The
  // configuration test leaves the other causes to its findings, so that
  // its listing stays as it is.
  const std::string name = std::string(up_to_nul(path_text));
  // Made by root, the log is given to the owner of its directory, so that
  // that user's calls can still write it.
  if (!open_appending_for_directory_owner(file, path_text)) {
    if (file.refused_not_regular()) {
      show_error(run, format_text(kLogNotAFile, name.c_str()));
    } else if (!run.config_test) {
      show_error(run, format_text(kLogNotOpened, name.c_str()));
    }
  }
  run.log.files.push_back(std::move(file));
  run.log.path = name;
}

namespace {

// Writes bytes to the log written to; the first write of the run that
// fails is named, the later ones pass without a word.
void write_to_log(Run& run, std::string_view bytes) {
  LogStream& log = run.log;
  if (log.files.back().write(bytes) || log.write_failure_shown) return;
  log.write_failure_shown = true;
  show_error(run, format_text(kLogNotWritten, log.path.c_str()));
}

}  // namespace

void flush_log(Run& run) {
  LogStream& log = run.log;
  if (log.held.empty()) return;
  // Several lines in one write still never interleave with another task's.
  if (log.is_open()) write_to_log(run, log.held);
  log.held.clear();
  log.held_stamp.clear();
}

HeldLogLines::HeldLogLines(Run& run, LogCode code) : run_(run), previous_(run.log.held_code) {
  flush_log(run_);
  run_.log.held_code = code;
}

HeldLogLines::~HeldLogLines() {
  flush_log(run_);
  run_.log.held_code = previous_;
}

void close_log(Run& run) {
  flush_log(run);
  for (HostFile& file : run.log.files) file.close();
  run.log.files.clear();
}

namespace {

// Appends the log line of a code to line; false for an unknown code.
bool append_log_line(std::string& line, LogCode code, std::string_view date,
                     std::string_view time, std::string_view text, int64_t size,
                     std::string_view our_address, int32_t baud) {
  auto head = [&](const char* mark) {
    line += mark;
    line += ' ';
    line += date;
    line += ' ';
    line += time;
    line += " - ";
  };
  std::string_view body = up_to_nul(text);
  switch (code) {
    case LogCode::kSent:
    case LogCode::kSentMagic:
      head("+");
      line += code == LogCode::kSent ? "(Sende " : "(Sende Magic ";
      append_right_aligned(line, size, kSizeWidth);
      line += ") ";
      append_blanked(line, body);
      line += '\n';
      return true;
    case LogCode::kOurAka:
      head(":");
      line += "OurAka ";
      append_blanked(line, our_address);
      line += " Baud ";
      append_right_aligned(line, baud, 0);
      line += '\n';
      return true;
    case LogCode::kGammaEnd:
      head("+");
      line += varnek_version_text(" Gamma End");
      line += "\n\n";
      return true;
    default:
      break;
  }
  for (const LogForm& form : kForms) {
    if (form.code == code) {
      head(form.mark_and_head);
      line += form.before_text;
      append_blanked(line, body);
      line += form.after_text;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string format_log_line(LogCode code, std::string_view date,
                            std::string_view time, std::string_view text,
                            int64_t size, std::string_view our_address,
                            int32_t baud) {
  std::string line;
  line.reserve(kLineRoom + text.size() + our_address.size());
  if (!append_log_line(line, code, date, time, text, size, our_address, baud)) return {};
  return line;
}

void write_log(Run& run, LogCode code, std::string_view text) {
  if (!run.log.is_open()) return;
  // The lines of one second share their date and time, made once.
  LogStream& stamp = run.log;
  const int64_t second = epoch_seconds();
  if (stamp.stamp_date.empty() || second != stamp.stamp_second) {
    LocalTime now = local_time_of(second);
    stamp.stamp_date = two_digit_fields(now.day, now.month, now.year, '.');
    stamp.stamp_time = two_digit_fields(now.hour, now.minute, now.second, ':');
    stamp.stamp_second = second;
  }
  const std::string& date_text = stamp.stamp_date;
  const std::string& time_text = stamp.stamp_time;
  std::string& line = run.log.line;
  line.clear();
  if (!append_log_line(line, code, date_text, time_text, text, run.counters.last_size,
                       run.our_address, run.session.baud)) {
    return;
  }
  LogStream& log = run.log;
  log.stored.clear();
  if (run.settings.logutf8) {
    // Read on the host as it is: UTF-8 characters, LF line ends.
    log.stored = cp437_to_utf8(line);
  } else {
    append_text_mode(log.stored, line);
  }
  if (log.held_code == code) {
    std::size_t stamp_length = date_text.size() + time_text.size();
    bool same_second = log.held_stamp.size() == stamp_length &&
                       log.held_stamp.compare(0, date_text.size(), date_text) == 0 &&
                       log.held_stamp.compare(date_text.size(), time_text.size(), time_text) == 0;
    if (!same_second || log.held.size() + log.stored.size() > kHeldLogBytes) flush_log(run);
    if (log.held.empty()) log.held_stamp = date_text + time_text;
    log.held += log.stored;
    return;
  }
  flush_log(run);
  // One write per line: runs of several tasks that share a log never
  // interleave inside a line. A failed write is named once.
  write_to_log(run, log.stored);
}
