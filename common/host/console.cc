// Console output of code page 437 text, translated to UTF-8 for UTF-8 terminals.
#include "common/host/console.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include <langinfo.h>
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

// Whether the user's locale uses UTF-8. Only LC_CTYPE is set, only to ask,
// and it is put back at once so that no byte handling elsewhere changes.
bool locale_is_utf8() {
  static const bool utf8 = [] {
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    std::string saved = previous != nullptr ? previous : "C";
    bool result = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
      result = is_utf8_name(nl_langinfo(CODESET));
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return result;
  }();
  return utf8;
}

bool translates(int fd) { return ::isatty(fd) == 1 && locale_is_utf8(); }

void write_to(std::FILE* stream, bool translate, std::string_view cp437) {
  if (translate) {
    std::string shown = cp437_to_utf8(cp437);
    std::fwrite(shown.data(), 1, shown.size(), stream);
  } else {
    std::fwrite(cp437.data(), 1, cp437.size(), stream);
  }
}

}  // namespace

void console_write(std::string_view cp437) {
  static const bool translate = translates(STDOUT_FILENO);
  write_to(stdout, translate, cp437);
}

void console_error(std::string_view cp437) {
  static const bool translate = translates(STDERR_FILENO);
  // What was written to standard output before comes first.
  std::fflush(stdout);
  write_to(stderr, translate, cp437);
}

void console_flush() {
  std::fflush(stdout);
  std::fflush(stderr);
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
