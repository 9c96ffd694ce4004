// A name in double quotes at the head of a text: a name that may hold blanks.
#include "common/quoted_name.h"

namespace {

constexpr char kQuote = '"';

}  // namespace

bool take_quoted_name(std::string_view text, QuotedName& out) {
  if (text.empty() || text.front() != kQuote) return false;
  std::size_t close = text.find(kQuote, 1);
  if (close == std::string_view::npos || close == 1) return false;
  std::size_t end = close + 1;
  if (end < text.size() && text[end] != ' ' && text[end] != '\t') return false;
  out.name = text.substr(1, close - 1);
  out.end = end;
  return true;
}
