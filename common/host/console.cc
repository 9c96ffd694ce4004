// Console output of code page 437 text, in UTF-8 where the locale says UTF-8.
#include "common/host/console.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include "common/host/charset.h"

namespace {

void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool is_utf8_name(const char* name) {
  if (name == nullptr) return false;
  std::string upper;
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at == '-') continue;
    char c = *at;
    upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return upper == "UTF8";
}

// Whether the locale of the environment (LC_ALL, LC_CTYPE or LANG, as the C
// library reads them) has UTF-8 as its character set. The locale is only
// looked at, never set: number formatting, case mapping and collation of
// the process stay those of the C locale.
bool locale_is_utf8() {
  static const bool utf8 = [] {
    locale_t asked = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (asked == static_cast<locale_t>(nullptr)) return false;
    bool result = is_utf8_name(::nl_langinfo_l(CODESET, asked));
    ::freelocale(asked);
    return result;
  }();
  return utf8;
}

ConsoleForm form_of(int fd) {
  ConsoleForm form;
  form.utf8 = locale_is_utf8();
  form.terminal = ::isatty(fd) == 1;
  return form;
}

// The length of the screen-control sequence (ESC "[", parameter and
// intermediate bytes, a final byte) that starts at at; one that the text
// ends in runs to its end.
std::size_t control_sequence_length(std::string_view text, std::size_t at) {
  constexpr char kEscape = '\x1b';
  constexpr unsigned char kFirstFinal = 0x40;
  constexpr unsigned char kLastFinal = 0x7E;
  if (text[at] != kEscape || at + 1 >= text.size() || text[at + 1] != '[') return 0;
  std::size_t end = at + 2;
  while (end < text.size()) {
    auto byte = static_cast<unsigned char>(text[end++]);
    if (byte >= kFirstFinal && byte <= kLastFinal) break;
  }
  return end - at;
}

// Whether a text reads the same in UTF-8: ASCII without a screen-control
// sequence, as most of what a call shows is.
bool shown_as_it_is(std::string_view cp437) {
  constexpr unsigned char kFirstBeyondAscii = 0x80;
  constexpr char kEscape = '\x1b';
  for (char c : cp437) {
    if (static_cast<unsigned char>(c) >= kFirstBeyondAscii || c == kEscape) return false;
  }
  return true;
}

void write_to(std::FILE* stream, ConsoleForm form, std::string_view cp437) {
  if (!form.utf8 || shown_as_it_is(cp437)) {
    std::fwrite(cp437.data(), 1, cp437.size(), stream);
    return;
  }
  std::string shown = console_text(cp437, form);
  std::fwrite(shown.data(), 1, shown.size(), stream);
}

}  // namespace

void console_write(std::string_view cp437) {
  static const ConsoleForm form = form_of(STDOUT_FILENO);
  write_to(stdout, form, cp437);
}

void console_error(std::string_view cp437) {
  static const ConsoleForm form = form_of(STDERR_FILENO);
  // What was written to standard output before comes first.
  std::fflush(stdout);
  write_to(stderr, form, cp437);
}

void console_flush() {
  std::fflush(stdout);
  std::fflush(stderr);
}

std::string console_text(std::string_view cp437, ConsoleForm form) {
  if (!form.utf8) return std::string(cp437);
  if (form.terminal) return cp437_to_utf8(cp437);
  std::string kept;
  kept.reserve(cp437.size());
  for (std::size_t at = 0; at < cp437.size();) {
    std::size_t skipped = control_sequence_length(cp437, at);
    if (skipped > 0) {
      at += skipped;
    } else {
      kept += cp437[at++];
    }
  }
  return cp437_to_utf8(kept);
}

std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char c : cp437) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      append_utf8(out, cp437_code_point(byte));
    }
  }
  return out;
}
