// Names in either coding: keys of their folded characters, for listings and for comparing one name with another.
#include "common/host/name_coding.h"

#include "common/host/charset.h"

namespace {

constexpr char32_t kAsciiEnd = 0x80;
// Works out to 32, so "A" (0x41) becomes "a" (0x61).
constexpr char32_t kCaseOffset = 'a' - 'A';
constexpr char kNoForm = '?';

// The upper and lower case of the umlauts whose case the system changes.
struct CasePair {
  char32_t upper;
  char32_t lower;
};
constexpr CasePair kUmlauts[] = {
    {U'\u00C4', U'\u00E4'}, {U'\u00D6', U'\u00F6'}, {U'\u00DC', U'\u00FC'}};

// Maps one character to one character, so folding never changes how many a name has. ASCII leaves
// early; beyond it the glyph is unified first, so the case table is searched with the unified
// character.
char32_t fold(char32_t code) {
  if (code >= 'A' && code <= 'Z') return code + kCaseOffset;
  if (code < kAsciiEnd) return code;
  // Characters that code page 437 writes with one byte are one.
  code = cp437_glyph_character(code);
  for (const CasePair& pair : kUmlauts) {
    if (code == pair.upper) return pair.lower;
  }
  return code;
}

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t code) {
  constexpr char32_t kOneByte = 0x80;
  constexpr char32_t kTwoBytes = 0x800;
  constexpr char32_t kThreeBytes = 0x10000;
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (code < kOneByte) {
    out += byte(code);
  } else if (code < kTwoBytes) {
    // The lead byte takes the bits above the low six, the next byte those six: U+00E4 gives 0xC0 |
    // 3 and 0x80 | 0x24, the bytes C3 A4.
    out += byte(0xC0 | (code >> 6));
    out += byte(0x80 | (code & 0x3F));
  } else if (code < kThreeBytes) {
    out += byte(0xE0 | (code >> 12));
    out += byte(0x80 | ((code >> 6) & 0x3F));
    out += byte(0x80 | (code & 0x3F));
  } else {
    out += byte(0xF0 | (code >> 18));
    out += byte(0x80 | ((code >> 12) & 0x3F));
    out += byte(0x80 | ((code >> 6) & 0x3F));
    out += byte(0x80 | (code & 0x3F));
  }
}

std::u32string cp437_characters(std::string_view name) {
  std::u32string characters;
  characters.reserve(name.size());
  // Without the cast, a byte from 0x80 up would be negative where char is signed.
  for (char c : name) characters += cp437_code_point(static_cast<unsigned char>(c));
  return characters;
}

std::string key_of(const std::u32string& characters) {
  std::string key;
  key.reserve(characters.size() * 2);
  for (char32_t code : characters) append_utf8(key, fold(code));
  return key;
}

// Gives an ASCII name the same bytes as key_of would from its characters, without decoding; the
// two must stay in step, as their keys are compared with each other.
std::string lower_ascii(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + kCaseOffset);
  }
  return lower;
}

// The characters of a name in its own reading: UTF-8 when it is that.
std::u32string own_characters(std::string_view name) {
  std::u32string characters;
  if (!is_ascii_name(name) && decode_utf8(name, characters)) return characters;
  return cp437_characters(name);
}

}  // namespace

bool is_ascii_name(std::string_view name) {
  return ascii_prefix_length(name.data(), name.size()) == name.size();
}

bool reads_as_utf8(std::string_view name) {
  if (is_ascii_name(name)) return false;
  Utf8Scan scan;
  scan.feed(name.data(), name.size());
  return scan.is_utf8_text();
}

std::u32string folded_characters(std::string_view name, bool as_cp437) {
  std::u32string characters = as_cp437 ? cp437_characters(name) : own_characters(name);
  for (char32_t& code : characters) code = fold(code);
  return characters;
}

std::string listing_key(std::string_view name) {
  if (is_ascii_name(name)) return lower_ascii(name);
  return key_of(own_characters(name));
}

LookupKeys lookup_keys(std::string_view name) {
  LookupKeys keys;
  if (is_ascii_name(name)) {
    keys.first = lower_ascii(name);
    return keys;
  }
  std::u32string characters;
  // The bytes C3 A4 give "ä" first and the two characters "├ñ" second. The single byte 84 is no
  // UTF-8, so its only key is that of "ä", the key a UTF-8 "ä" on disk is listed under.
  if (decode_utf8(name, characters)) {
    keys.first = key_of(characters);
    keys.second = key_of(cp437_characters(name));
  } else {
    keys.first = key_of(cp437_characters(name));
  }
  return keys;
}

// The arguments are not interchangeable: the disk name has one reading, the text name up to two.
bool same_component(std::string_view text_name, std::string_view disk_name) {
  const std::string listed = listing_key(disk_name);
  const LookupKeys keys = lookup_keys(text_name);
  // An empty second key means there is none; unchecked, it would equal the empty key of an empty
  // disk name.
  return keys.first == listed || (!keys.second.empty() && keys.second == listed);
}

std::string name_in_text_coding(std::string_view disk_name) {
  std::u32string characters;
  // A name that does not decode counts as code page 437 already, so its bytes are returned
  // untouched.
  if (is_ascii_name(disk_name) || !decode_utf8(disk_name, characters)) {
    return std::string(disk_name);
  }
  std::string text;
  text.reserve(characters.size());
  for (char32_t code : characters) {
    int byte = cp437_byte_of(code);
    // Each character becomes one byte, so "ä€" gives 84 and "?"; different disk names can
    // therefore give the same text.
    text += byte < 0 ? kNoForm : static_cast<char>(byte);
  }
  return text;
}
