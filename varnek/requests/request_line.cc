// The request-line grammar: NAME [!PASSWORD] [+TIME], its widths, and the
// same name-and-password split for the special-name entries of varnek.cfg.
#include "varnek/requests/request_line.h"

#include <limits>

#include "common/quoted_name.h"
#include "common/text.h"
#include "varnek/records/request_tables.h"

namespace {

// A password part begins with a blank and "!".
constexpr std::string_view kPasswordMark = " !";

// Decimal digits as a number that cannot overflow: a time past the end of
// the 64-bit range is clamped to it.
int64_t read_seconds(std::string_view digits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t value = 0;
  for (char c : digits) {
    int digit = c - '0';
    if (value > (kMax - digit) / 10) return kMax;
    value = value * 10 + digit;
  }
  return value;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where the text after a quoted name at the head of text begins; 0 for a
// text that begins with none.
std::size_t after_quoted_name(std::string_view text) {
  QuotedName quoted;
  return take_quoted_name(text, quoted) ? quoted.end : 0;
}

// The text from position at on (empty past its end).
std::string rest_from(std::string_view text, std::size_t at) {
  return at < text.size() ? std::string(text.substr(at)) : std::string();
}

}  // namespace

std::vector<std::string> line_texts(const std::vector<RequestLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const RequestLine& line : lines) texts.push_back(line.text);
  return texts;
}

UpdateTime take_update_time(std::string& line) {
  UpdateTime time;
  std::size_t digits = line.size();
  while (digits > 0 && is_digit(line[digits - 1])) --digits;
  // The digits need a sign before them and a blank before the sign.
  if (digits == line.size() || digits < 2) return time;
  char sign = line[digits - 1];
  if ((sign != '+' && sign != '-') || line[digits - 2] != ' ') return time;
  if (sign == '+') {
    time.newer_only = true;
    time.since = read_seconds(std::string_view(line).substr(digits));
  }
  line.erase(digits - 1);
  text_rtrim(line);
  return time;
}

bool request_line_of(std::string_view raw_line, std::string& line, UpdateTime& time) {
  line.assign(raw_line);
  // The caller's text reaches the reply and the log: a lone CR or a ^A in
  // it must not start a line there (the line end becomes a blank, too).
  blank_control_characters(line);
  text_trim(line);
  // The time is no part of the name or the password.
  time = take_update_time(line);
  if (line.find_first_of(":\\") != std::string::npos) return false;
  if (line.empty()) return false;
  text_upper(line);
  std::size_t comma = line.find(',', after_quoted_name(line));
  if (comma != std::string::npos) line.erase(comma);
  return true;
}

Request request_of_line(const std::string& line) {
  Request request;
  QuotedName quoted;
  if (!take_quoted_name(line, quoted)) {
    request.report_name = line;
    request.match_name = line;
    return request;
  }
  request.quoted = true;
  request.match_name = std::string(quoted.name);
  request.report_name = request.match_name;
  std::string rest = rest_from(line, quoted.end);
  request.password = take_password(rest);
  return request;
}

bool request_settled(const Request& request) {
  return request.quoted || request.match_name.find(' ') == std::string::npos;
}

bool has_password(std::string_view text) {
  return text.find(kPasswordMark) != std::string_view::npos;
}

std::string_view without_password(std::string_view text) {
  return text.substr(0, text.find(kPasswordMark, after_quoted_name(text)));
}

std::string take_password(std::string& text) {
  std::size_t mark = text.find(kPasswordMark);
  if (mark == std::string::npos) return std::string();
  std::string password = text.substr(mark + kPasswordMark.size());
  cut_to(password, kMaxRequestPassword);
  text.erase(mark);
  return password;
}

bool cut_request(Request& request) {
  if (request.quoted) return false;
  std::size_t mark = request.match_name.find(kPasswordMark);
  if (mark != std::string::npos) {
    request.match_name.erase(mark);
    return true;
  }
  std::size_t blank = request.match_name.find(' ');
  if (blank == std::string::npos) return false;
  request.match_name.erase(blank);
  std::size_t request_blank = request.report_name.find(' ');
  if (request_blank != std::string::npos) request.report_name.erase(request_blank);
  return true;
}

bool special_entry_of(std::string_view text, SpecialEntry& entry) {
  std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  entry.name = std::string(text.substr(0, blank));
  entry.shown = std::string(text);
  bool had_password = has_password(entry.shown);
  entry.password = take_password(entry.shown);
  // "NAME TARGET  !PW" names TARGET, as a service entry names its program.
  if (had_password) text_rtrim(entry.shown);
  entry.target = rest_from(entry.shown, blank);
  text_ltrim(entry.target);
  return true;
}

bool service_entry_of(std::string_view text, SpecialEntry& entry) {
  if (!special_entry_of(text, entry)) return false;
  // The program is checked and started with blanks cut from both ends of
  // what is left, so "X  !PW" names X.
  entry.target = rest_from(text, text.find(' '));
  text_trim(entry.target);
  entry.password = take_password(entry.target);
  text_trim(entry.target);
  return true;
}
