// Console output of code page 437 text, translated to UTF-8 for UTF-8 terminals.
#include "common/host/console.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <string>

#include <langinfo.h>
#include <unistd.h>

namespace {

// Unicode code points of the code page 437 bytes 0x80 to 0xFF.
constexpr char32_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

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
      append_utf8(out, kCp437High[byte - 0x80]);
    }
  }
  return out;
}
