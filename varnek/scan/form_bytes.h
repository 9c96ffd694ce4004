// What each byte at the start of a name gives its 8.3 form: upper case, lead character, form break.
#pragma once

#include <array>
#include <cstddef>

namespace form_bytes {

inline constexpr std::size_t kByteValues = 256;

constexpr std::array<unsigned char, kByteValues> make_ascii_upper() {
  std::array<unsigned char, kByteValues> upper{};
  for (std::size_t byte = 0; byte < kByteValues; ++byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    upper[byte] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
  }
  return upper;
}

// ASCII upper case, as the 8.3 form makes it.
inline constexpr std::array<unsigned char, kByteValues> kAsciiUpper = make_ascii_upper();

// The character of an 8.3 form that a byte at the start of a name gives:
// blanks for the empty name and a leading dot, "?" for "*", ASCII upper
// case for letters. For any other byte before the first dot or "*" of a
// name, it is the upper case that the form holds.
constexpr std::array<unsigned char, kByteValues> make_lead_forms() {
  std::array<unsigned char, kByteValues> forms = kAsciiUpper;
  forms[0] = ' ';
  forms['.'] = ' ';
  forms['*'] = '?';
  return forms;
}

inline constexpr std::array<unsigned char, kByteValues> kLeadForms = make_lead_forms();

// The bytes after which a name's 8.3 form is no longer the name in upper
// case: its end, a dot, a "*" and the separators where a form begins anew.
constexpr std::array<bool, kByteValues> make_form_breaks() {
  std::array<bool, kByteValues> breaks{};
  for (unsigned char c : {'\0', '.', '*', '\\', ':'}) breaks[c] = true;
  return breaks;
}

inline constexpr std::array<bool, kByteValues> kFormBreaks = make_form_breaks();

}  // namespace form_bytes
