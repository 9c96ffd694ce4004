// Code page 437 and UTF-8: the table between them, and text files in UTF-8.
#include "common/host/charset.h"

#include <cstring>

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

// Characters that editors write for the same glyphs: Greek beta for the
// sharp s, Greek mu for the micro sign, the ohm sign for omega.
struct Alias {
  char32_t code;
  unsigned char byte;
};
constexpr Alias kAliases[] = {{0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}};

constexpr char kReplacement = '?';

// The length of the sequence a lead byte begins and the bounds of its
// second byte (which rule out overlong forms, surrogates and code points
// beyond U+10FFFF); 0 for a byte that begins none.
int sequence_length(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// The code point of a whole, valid sequence at bytes, or -1.
long decode(const unsigned char* bytes, int length) {
  unsigned char low = 0, high = 0;
  if (sequence_length(bytes[0], low, high) != length) return -1;
  if (bytes[1] < low || bytes[1] > high) return -1;
  long code = bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    if (i > 1 && (bytes[i] < 0x80 || bytes[i] > 0xBF)) return -1;
    code = (code << 6) | (bytes[i] & 0x3F);
  }
  return code;
}

// Whether the bytes of the words are all ASCII.
template <std::size_t N>
bool words_are_ascii(const unsigned char* at) {
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  uint64_t words[N];
  std::memcpy(words, at, sizeof words);
  uint64_t any = 0;
  for (uint64_t word : words) any |= word;
  return (any & kHighBits) == 0;
}

// The first byte from at on that is not ASCII, or end; runs of ASCII are
// passed 128 bytes at a time (a whole block of text mostly), then 32.
const unsigned char* skip_ascii(const unsigned char* at, const unsigned char* end) {
  while (end - at >= 128 && words_are_ascii<16>(at)) at += 128;
  while (end - at >= 32 && words_are_ascii<4>(at)) at += 32;
  while (at < end && *at < 0x80) ++at;
  return at;
}

}  // namespace

char32_t cp437_code_point(unsigned char byte) {
  return byte < 0x80 ? byte : kCp437High[byte - 0x80];
}

int cp437_byte_of(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  for (int i = 0; i < 128; ++i) {
    if (kCp437High[i] == code) return 0x80 + i;
  }
  for (const Alias& alias : kAliases) {
    if (alias.code == code) return alias.byte;
  }
  return -1;
}

char32_t cp437_glyph_character(char32_t code) {
  for (const Alias& alias : kAliases) {
    if (alias.code == code) return kCp437High[alias.byte - 0x80];
  }
  return code;
}

std::size_t ascii_prefix_length(const char* bytes, std::size_t length) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes);
  return static_cast<std::size_t>(skip_ascii(at, at + length) - at);
}

bool Utf8Scan::feed(const char* bytes, std::size_t length) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = at + length;
  while (valid_ && at < end) {
    if (pending_ == 0) {
      at = skip_ascii(at, end);
      if (at == end) break;
      unsigned char lead = *at++;
      if (lead < 0x80) continue;
      int length_of = sequence_length(lead, low_, high_);
      if (length_of == 0) valid_ = false;
      pending_ = length_of - 1;
      multibyte_ = true;
      continue;
    }
    unsigned char next = *at++;
    if (next < low_ || next > high_) valid_ = false;
    low_ = 0x80;
    high_ = 0xBF;
    --pending_;
  }
  return valid_;
}

std::size_t utf8_block_to_cp437(char* bytes, std::size_t length, bool at_end,
                                std::size_t& keep_from,
                                std::vector<std::size_t>& replaced) {
  auto* in = reinterpret_cast<unsigned char*>(bytes);
  std::size_t out = 0;
  std::size_t i = 0;
  keep_from = length;
  while (i < length) {
    unsigned char lead = in[i];
    if (lead < 0x80) {
      bytes[out++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    unsigned char low = 0, high = 0;
    int size = sequence_length(lead, low, high);
    if (size > 0 && i + static_cast<std::size_t>(size) > length && !at_end) {
      keep_from = i;
      break;
    }
    long code = size > 0 && i + static_cast<std::size_t>(size) <= length
                    ? decode(in + i, size)
                    : -1;
    i += code < 0 ? 1 : static_cast<std::size_t>(size);
    int byte = code < 0 ? -1 : cp437_byte_of(static_cast<char32_t>(code));
    if (byte < 0) {
      replaced.push_back(out);
      bytes[out++] = kReplacement;
    } else {
      bytes[out++] = static_cast<char>(byte);
    }
  }
  return out;
}

bool decode_utf8(std::string_view bytes, std::u32string& out) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (at[i] < 0x80) {
      out += static_cast<char32_t>(at[i++]);
      continue;
    }
    unsigned char low = 0, high = 0;
    int size = sequence_length(at[i], low, high);
    if (size == 0 || i + static_cast<std::size_t>(size) > bytes.size()) return false;
    long code = decode(at + i, size);
    if (code < 0) return false;
    out += static_cast<char32_t>(code);
    i += static_cast<std::size_t>(size);
  }
  return true;
}
