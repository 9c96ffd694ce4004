// Reader of the mailer's SRIF session file into SessionInfo.
#include "varnek/session/session_file.h"

#include <string>

#include "common/host/text_file.h"
#include "common/text.h"
#include "varnek/records/macro_table.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"

namespace {

constexpr char kDomainMark = '@';

// One line of the session file after trimming: the value as written and the
// same value upper-cased (both start right after the keyword, trimmed).
struct SessionValue {
  std::string written;
  std::string upper;
};

using ValueHandler = void (*)(Run& run, const SessionValue& value);

std::string upper_copy(std::string text) { return text_upper(text); }

std::string cut_copy(std::string text, std::size_t width) {
  cut_to(text, width);
  return text;
}

void take_sysop(Run& run, const SessionValue& value) {
  run.session.sysop = cut_copy(value.written, kMaxSessionLine);
  check_caller_name(run, upper_copy(run.session.sysop));
}

// Only the first AKA line counts; a domain after "@" is not part of it.
void take_aka(Run& run, const SessionValue& value) {
  SessionInfo& session = run.session;
  if (session.saw_aka) return;
  session.saw_aka = true;
  std::string address = value.written;
  std::size_t domain = address.find(kDomainMark);
  if (domain != std::string::npos) address.resize(domain);
  session.aka = cut_copy(address, kMaxAka);
  set_macro_value(run.macros, kYourAka, session.aka);
  check_caller_address(run, upper_copy(session.aka));
}

// The speed is read from the upper-cased line, leniently: "14400/ARQ" is
// 14400 and a value without digits is 0.
void take_baud(Run& run, const SessionValue& value) {
  run.session.baud = read_decimal(value.upper);
  check_caller_speed(run, run.session.baud);
}

// The two list paths are kept whole: a cut path names another file.
void take_requestlist(Run& run, const SessionValue& value) {
  run.session.requestlist = value.written;
}

void take_password(Run& run, const SessionValue& value) {
  run.session.password = cut_copy(value.written, kMaxSessionPassword);
}

void take_responselist(Run& run, const SessionValue& value) {
  run.session.responselist = value.written;
}

// The macros show the statuses as written; the fields hold them upper-cased.
void take_remotestatus(Run& run, const SessionValue& value) {
  set_macro_value(run.macros, kRemStat, value.written);
  run.session.remotestatus = cut_copy(value.upper, kMaxRemoteStatus);
}

void take_systemstatus(Run& run, const SessionValue& value) {
  set_macro_value(run.macros, kSysStat, value.written);
  run.session.systemstatus = cut_copy(value.upper, kMaxSystemStatus);
}

void take_mailer(Run& run, const SessionValue& value) {
  run.session.mailer = cut_copy(value.written, kMaxSessionLine);
  check_caller_mailer(run, upper_copy(run.session.mailer));
}

// What the caller's side tells of itself goes into the reply and the log:
// its control characters become blanks. The two list paths name files and
// the password is compared, so they stay as written.
enum class ValueKind { kCallerText, kAsWritten };

struct SessionKeyword {
  std::string_view keyword;
  ValueHandler handler;
  ValueKind kind;
};

// No keyword is the beginning of another, so the order does not matter.
// TIME, SITE and the other SRIF keywords are not used.
constexpr SessionKeyword kSessionKeywords[] = {
    {"SYSOP", take_sysop, ValueKind::kCallerText},
    {"AKA", take_aka, ValueKind::kCallerText},
    {"BAUD", take_baud, ValueKind::kCallerText},
    {"REQUESTLIST", take_requestlist, ValueKind::kAsWritten},
    {"PASSWORD", take_password, ValueKind::kAsWritten},
    {"RESPONSELIST", take_responselist, ValueKind::kAsWritten},
    {"REMOTESTATUS", take_remotestatus, ValueKind::kCallerText},
    {"SYSTEMSTATUS", take_systemstatus, ValueKind::kCallerText},
    {"MAILER", take_mailer, ValueKind::kCallerText},
};

// Reads one line up to its end. A line beyond the bound keeps its first
// kSessionLineBound characters; the rest of it is skipped, never taken for
// a line of its own.
bool read_session_line(TextReader& in, std::string& line) {
  if (!in.read_piece(line, kSessionLineBound)) return false;
  in.skip_rest_of_line();
  return true;
}

std::string value_after(const std::string& line, std::size_t keyword_length,
                        ValueKind kind) {
  std::string value = line.substr(keyword_length);
  if (kind == ValueKind::kCallerText) blank_control_characters(value);
  return text_trim(value);
}

}  // namespace

void handle_session_line(Run& run, std::string_view raw_line) {
  std::string written(raw_line);
  text_trim(written);
  std::string upper = upper_copy(written);
  if (upper.empty()) return;
  // A keyword needs nothing after it: "SYSOPErika" is a SYSOP line.
  for (const SessionKeyword& entry : kSessionKeywords) {
    if (!upper.starts_with(entry.keyword)) continue;
    SessionValue value{value_after(written, entry.keyword.size(), entry.kind),
                       value_after(upper, entry.keyword.size(), entry.kind)};
    entry.handler(run, value);
    return;
  }
}

void read_session_file(Run& run) {
  TextReader in;
  if (!in.open(run.session_path)) {
    fatal_file_error(run, FileError::kSessionFile, run.session_path);
  }
  std::string line;
  while (read_session_line(in, line)) handle_session_line(run, line);
  in.close();
  write_log(run, LogCode::kRequestFrom, run.session.sysop + " " + run.session.aka);
  if (!run.session.mailer.empty()) write_log(run, LogCode::kMailer, run.session.mailer);
}
