// Names in their 8.3 forms and the matching of request names with index names.
#include "varnek/scan/name_forms.h"

#include "common/text.h"

namespace {

// Positions of the 8.3 form: the name part ends where the dot stands.
constexpr std::size_t kNamePartLength = 8;
constexpr std::size_t kDotAt = 8;

char ascii_upper(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return is_ascii_lower(u) ? static_cast<char>(u - ('a' - 'A')) : c;
}

}  // namespace

bool make_form_83(std::string_view name, Form83& form) {
  // Searching from the end makes the last separator win, so "C:\dir\a.txt" leaves "a.txt".
  for (std::size_t i = name.size(); i > 0; --i) {
    if (name[i - 1] == '\\' || name[i - 1] == ':') {
      name.remove_prefix(i);
      break;
    }
  }
  std::size_t length = 0;
  std::size_t part_end = kNamePartLength;
  for (char c : name) {
    if (length >= kForm83Length) break;
    if (c == '*') {
      while (length < part_end) form.chars[length++] = '?';
    } else if (c == '.') {
      // Besides a long name part, this refuses a second dot: in "a.b.c" the length is already 10
      // there.
      if (length > kNamePartLength) return false;
      while (length < kDotAt) form.chars[length++] = ' ';
      form.chars[length++] = '.';
      part_end = kForm83Length;
    } else {
      form.chars[length++] = ascii_upper(c);
    }
  }
  for (; length < kForm83Length; ++length) {
    // A name without a dot still gets one: "ab" becomes "AB", six blanks, ".", three blanks.
    form.chars[length] = length == kDotAt ? '.' : ' ';
  }
  return true;
}

std::optional<std::string> normalize_name_83(std::string_view name) {
  Form83 form;
  if (!make_form_83(name, form)) return std::nullopt;
  return std::string(form.chars.data(), form.chars.size());
}

void fill_wildcards(std::string_view name_83, std::string& pattern_83) {
  for (std::size_t i = 0;
       i < name_83.size() && i < kForm83Length && i < pattern_83.size(); ++i) {
    if (pattern_83[i] == '?') pattern_83[i] = name_83[i];
  }
}

bool forms_match(const Form83& pattern, const Form83& name) {
  for (std::size_t i = 0; i < kForm83Length; ++i) {
    // Only the pattern's "?" is wild, and it also takes a padding blank, so "A?" matches "A".
    if (pattern.chars[i] != '?' && pattern.chars[i] != name.chars[i]) {
      return false;
    }
  }
  return true;
}

bool is_wildcard_name(std::string_view request) {
  // A plain loop: find_first_of builds a table for its set on every call.
  for (char c : request) {
    if (c == '?' || c == '*') return true;
  }
  return false;
}

bool matches_name(std::string_view request, std::string_view name) {
  // A plain request is compared byte for byte, case included, while wildcard forms are
  // upper-cased: "a.txt" misses "A.TXT", but "a.tx?" meets it.
  if (!is_wildcard_name(request)) return request == name;
  Form83 pattern, form;
  // A refused form may be partly written, so both must succeed before they are compared.
  return make_form_83(request, pattern) && make_form_83(name, form) &&
         forms_match(pattern, form);
}
