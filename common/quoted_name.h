// A name in double quotes at the head of a text: a name that may hold blanks.
#pragma once

#include <cstddef>
#include <string_view>

// The name a text begins with in double quotes.
struct QuotedName {
  std::string_view name;  // between the quotes, a view of the text
  std::size_t end = 0;    // the position after the closing quote
};

// Whether text begins with a quoted name: a double quote, at least one
// character, and the next double quote, which ends the text or stands
// before a blank or a tab. There is no escape: the name holds no quote.
// Anything else (no opening quote, a quote left open, an empty name, a
// closing quote with more text right after it) is no quoted name, and the
// text is read as it would be without quotes.
bool take_quoted_name(std::string_view text, QuotedName& out);
