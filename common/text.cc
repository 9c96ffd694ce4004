// Text helpers shared by varnek and tolvik.
#include "common/text.h"

#include <array>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

bool is_left_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_right_blank(unsigned char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

// The position after leading white space and one optional sign, as the C
// library's number readers skip them.
std::size_t skip_space_and_sign(std::string_view text, bool& negative) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' ||
                             text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  return i;
}

std::size_t clamp_count(int32_t count) {
  return count < 0 ? 0 : static_cast<std::size_t>(count);
}

}  // namespace

namespace {

// The upper case of every byte: ASCII letters and the three umlauts.
constexpr std::array<unsigned char, 256> make_upper_table() {
  std::array<unsigned char, 256> upper{};
  for (std::size_t byte = 0; byte < upper.size(); ++byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c >= 'a' && c <= 'z') {
      c = static_cast<unsigned char>(c - 32);
    } else if (c == 0x84) {
      c = 0x8E;
    } else if (c == 0x94) {
      c = 0x99;
    } else if (c == 0x81) {
      c = 0x9A;
    }
    upper[byte] = c;
  }
  return upper;
}

constexpr std::array<unsigned char, 256> kUpper = make_upper_table();

}  // namespace

const unsigned char* text_upper_table() { return kUpper.data(); }

std::string& text_upper(std::string& text) {
  for (char& ch : text) ch = static_cast<char>(kUpper[static_cast<unsigned char>(ch)]);
  return text;
}

std::string text_left(std::string_view source, int32_t count) {
  return std::string(source.substr(0, clamp_count(count)));
}

std::string text_right(std::string_view source, int32_t count) {
  std::size_t n = clamp_count(count);
  if (n >= source.size()) return std::string(source);
  return std::string(source.substr(source.size() - n));
}

std::string text_mid(std::string_view source, int32_t position,
                     int32_t count) {
  std::size_t start = position < 1 ? 0 : static_cast<std::size_t>(position) - 1;
  if (start >= source.size()) return std::string();
  return std::string(source.substr(start, clamp_count(count)));
}

int32_t text_last_pos(std::string_view text, char c) {
  if (c == '\0') return static_cast<int32_t>(text.size()) + 1;
  std::size_t at = text.rfind(c);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

int32_t text_pos(std::string_view text, std::string_view pattern) {
  std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

void text_ltrim(std::string& text) {
  std::size_t first = 0;
  while (first < text.size() &&
         is_left_blank(static_cast<unsigned char>(text[first]))) {
    ++first;
  }
  text.erase(0, first);
}

std::string& text_rtrim(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && is_right_blank(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  text.resize(end);
  return text;
}

std::string& text_trim(std::string& text) {
  text_ltrim(text);
  return text_rtrim(text);
}

void add_backslash(std::string& text) {
  if (text.empty() || text.back() != '\\') text.push_back('\\');
}

int32_t read_decimal(std::string_view text) {
  bool negative = false;
  std::size_t i = skip_space_and_sign(text, negative);
  // Accumulate as a negative number so that INT32_MIN fits; clamp on the way.
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 - (text[i] - '0');
    if (value < kMin) value = kMin;  // stays clamped for further digits
  }
  if (negative) return static_cast<int32_t>(value);
  if (-value > std::numeric_limits<int32_t>::max()) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(-value);
}

double read_double(std::string_view text) {
  bool negative = false;
  std::size_t i = skip_space_and_sign(text, negative);
  // A number begins with a digit or a point and a digit; the words INF,
  // INFINITY and NAN that from_chars would also take are nothing readable.
  auto digit_at = [&](std::size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
  };
  if (!digit_at(i) && !(i < text.size() && text[i] == '.' && digit_at(i + 1))) {
    return 0.0;
  }
  // Read as std::from_chars reads a decimal number (its floating form would
  // load the maths library into every call for this one use): strtod in the
  // "C" locale whatever LC_NUMERIC says, without the hexadecimal form
  // ("0x10" is 0 and what follows). A value beyond every double is the
  // infinity of its sign, as strtod gives it: it is a large number, and
  // whoever uses it clamps it.
  if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    return negative ? -0.0 : 0.0;
  }
  static const locale_t c_numbers = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  std::string digits(text.substr(i));
  double value = c_numbers != static_cast<locale_t>(0)
                     ? strtod_l(digits.c_str(), nullptr, c_numbers)
                     : std::strtod(digits.c_str(), nullptr);
  return negative ? -value : value;
}

void cut_to(std::string& text, std::size_t width) {
  if (text.size() > width) text.resize(width);
}

void blank_control_characters(std::string& text) {
  constexpr unsigned char kFirstPrintable = 0x20;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < kFirstPrintable && c != '\t') c = ' ';
  }
}

std::size_t find_control(std::string_view text, std::size_t from) {
  constexpr unsigned char kBlank = ' ';
  constexpr uint64_t kOnes = ~uint64_t{0} / 255;  // 0x01 in every byte
  constexpr uint64_t kHighBits = kOnes * 0x80;
  std::size_t at = from;
  // A word holds a byte below the blank when this leaves a high bit set
  // (exact for values up to 0x80).
  for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    if (((word - kOnes * kBlank) & ~word & kHighBits) != 0) break;
  }
  for (; at < text.size(); ++at) {
    if (static_cast<unsigned char>(text[at]) < kBlank) return at;
  }
  return std::string_view::npos;
}

std::string_view up_to_nul(std::string_view text) {
  std::size_t at = text.find('\0');
  return at == std::string_view::npos ? text : text.substr(0, at);
}

std::string format_text(const char* format, ...) {
  // Most texts fit a small buffer and are formatted once; a longer one is
  // formatted again into a string of its length.
  constexpr std::size_t kSmallText = 256;
  char small[kSmallText];
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string out;
  if (needed > 0 && static_cast<std::size_t>(needed) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(needed));
  } else if (needed > 0) {
    out.resize(static_cast<std::size_t>(needed) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<std::size_t>(needed));
  }
  va_end(args);
  return out;
}

std::string decimal_text(int64_t value) { return std::to_string(value); }

void append_left_aligned(std::string& out, std::string_view text, std::size_t width) {
  text = up_to_nul(text);
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

void append_right_aligned(std::string& out, int64_t value, std::size_t width) {
  // The digits of any 64-bit value and its sign fit in 20 characters.
  char digits[20];
  char* end = digits + sizeof digits;
  char* start = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--start = '-';
  std::size_t length = static_cast<std::size_t>(end - start);
  if (length < width) out.append(width - length, ' ');
  out.append(start, length);
}
