// Texts read as code page 437 that hold UTF-8 as well: where each coding first shows.
#include "varnek/config/text_coding.h"

#include "common/host/charset.h"

namespace {

// Tells UTF-8 characters from code page 437 bytes. scan_coding asks utf8_character_length at each
// byte beyond ASCII and notes the line in CodingLines, where the first line of each kind stays
// through later pieces.
constexpr char32_t kLatin1First = 0xA0;  // no-break space
constexpr char32_t kLatin1Last = 0xFF;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::size_t utf8_character_length(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // Tested before any following byte is read, so byte(k) stays inside bytes.
  if (length == 0 || at + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!is_continuation(byte(k))) return 0;
  }
  // No overlong form, no surrogate, nothing beyond U+10FFFF.
  if (lead == 0xE0 && byte(1) < 0xA0) return 0;
  if (lead == 0xED && byte(1) > 0x9F) return 0;
  if (lead == 0xF0 && byte(1) < 0x90) return 0;
  if (lead == 0xF4 && byte(1) > 0x8F) return 0;
  if (length > 2) return length;
  // "\xC3\xA4" gives 3 << 6 | 0x24 = 0xE4, a Latin-1 letter, so 2.
  char32_t code = (static_cast<char32_t>(lead & 0x1F) << 6) | (byte(1) & 0x3F);
  if ((code >= kLatin1First && code <= kLatin1Last) || cp437_byte_of(code) >= 0) return 2;
  return 0;
}

// A character split between two pieces counts as code page 437, since its lead finds too few
// bytes.
void scan_coding(std::string_view piece, int line, CodingLines& lines) {
  for (std::size_t at = 0; at < piece.size(); ++at) {
    if (static_cast<unsigned char>(piece[at]) < 0x80) continue;
    std::size_t length = utf8_character_length(piece, at);
    if (length == 0) {
      if (lines.cp437 == 0) lines.cp437 = line;
      continue;
    }
    if (lines.utf8 == 0) lines.utf8 = line;
    // The loop's own ++at steps over the character's last byte.
    at += length - 1;
  }
}
