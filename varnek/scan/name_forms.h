// Names in their 8.3 forms and the matching of request names with index names.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t kForm83Length = 12;

// An 8.3 form kept in place, so that a scan builds one without allocating.
struct Form83 {
  std::array<char, kForm83Length> chars{};
};

// The 12-character 8.3 form of a name or pattern, or nothing when the part
// before the dot is longer than 8 characters.
std::optional<std::string> normalize_name_83(std::string_view name);

// The same into a Form83; false when the text has no 8.3 form.
bool make_form_83(std::string_view name, Form83& form);

// Copies the index name's characters into the pattern's "?" positions.
void fill_wildcards(std::string_view name_83, std::string& pattern_83);

// Whether a pattern's form, its "?" filled from the name's form, equals it.
bool forms_match(const Form83& pattern, const Form83& name);

// Whether a text holds "?" or "*", which makes it a wildcard request.
bool is_wildcard_name(std::string_view request);

// Whether a request name (without password) matches an index name. A
// wildcard request matches nothing when either text has no 8.3 form.
bool matches_name(std::string_view request, std::string_view name);
