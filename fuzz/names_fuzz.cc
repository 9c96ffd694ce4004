// Fuzz target: 8.3 forms of names and patterns, and the name matcher.
//
// Input: a request name, a LF, then an index name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "varnek/scan/name_forms.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Both ways of building a form agree, and a form is always 12 characters.
void check_form(std::string_view text) {
  std::optional<std::string> normal = normalize_name_83(text);
  Form83 form;
  bool made = make_form_83(text, form);
  require(made == normal.has_value());
  if (!normal) return;
  require(normal->size() == kForm83Length);
  require(std::string(form.chars.data(), form.chars.size()) == *normal);
  // A form that is reused for the next name keeps nothing of the one before.
  Form83 reused;
  reused.chars.fill('Z');
  require(make_form_83(text, reused));
  require(reused.chars == form.chars);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [request, name] = fuzz::split_at(bytes, '\n');
  check_form(request);
  check_form(name);
  bool matched = matches_name(request, name);
  // A plain name matches itself; a pattern matches itself when it has a form.
  if (!is_wildcard_name(request)) require(matches_name(request, request));
  std::optional<std::string> pattern = normalize_name_83(request);
  std::optional<std::string> target = normalize_name_83(name);
  if (is_wildcard_name(request) && pattern && target) {
    std::string filled = *pattern;
    fill_wildcards(*target, filled);
    require(filled.size() == kForm83Length);
    Form83 pattern_form, name_form;
    make_form_83(request, pattern_form);
    make_form_83(name, name_form);
    require(forms_match(pattern_form, name_form) == (filled == *target));
    require(matched == (filled == *target));
  }
  if (is_wildcard_name(request) && (!pattern || !target)) require(!matched);
  return 0;
}
