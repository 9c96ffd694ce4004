// The lines of the file lists for callers: area headers and file entries in 79 columns.
#include "tolvik/list_format.h"

#include "common/host/clock.h"
#include "common/text.h"

namespace {

// Builds the text of the file lists in memory, without writing anything. list_entry lays out name,
// size and date as fixed columns and lets append_broken wrap the description beside them; end_line
// closes these lines and cuts the blanks that padding leaves behind.
constexpr char kUnderline = '=';
constexpr std::string_view kSizeUnits = "KMGTPE";
constexpr int64_t kUnit = 1024;

void end_line(std::string& out) {
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
}

// Appends the pieces of a text, each at most width wide, broken at blanks;
// the first piece goes where out stands, every further one on a new line
// after indent.
void append_broken(std::string& out, std::string_view text, std::size_t width,
                   std::string_view indent) {
  bool first = true;
  while (true) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    // An empty first text still ends the line already begun; blanks left over after a break give
    // no further line.
    if (text.empty() && !first) return;
    if (!first) out += indent;
    first = false;
    std::size_t take = text.size();
    if (take > width) {
      // One character beyond the width is searched, so a word that ends exactly at the edge stays
      // whole.
      std::size_t blank = text.substr(0, width + 1).rfind(' ');
      take = (blank == std::string_view::npos || blank == 0) ? width : blank;
    }
    out.append(text.substr(0, take));
    end_line(out);
    text.remove_prefix(take);
    if (text.empty()) return;
  }
}

}  // namespace

std::string list_header(std::string_view title) {
  std::string out(title.substr(0, kListWidth));
  end_line(out);
  out.append(std::min(title.size(), kListWidth), kUnderline);
  out += "\n\n";
  return out;
}

std::string list_entry(const ListedFile& file) {
  std::string out;
  if (file.name.size() > kListNameWidth) {
    out.append(std::string_view(file.name).substr(0, kListWidth));
    end_line(out);
    out.append(kListNameWidth, ' ');
  } else {
    append_left_aligned(out, file.name, kListNameWidth);
  }
  out += ' ';
  out += list_size_text(file.size);
  out += ' ';
  out += list_date_text(file.modified);
  out += ' ';
  const std::string indent(kListDescColumn, ' ');
  if (file.texts.empty()) {
    end_line(out);
    return out;
  }
  for (std::size_t i = 0; i < file.texts.size(); ++i) {
    // append_broken has ended the line before, so each further text needs its own indent.
    if (i > 0) out += indent;
    append_broken(out, file.texts[i], kListDescWidth, indent);
  }
  return out;
}

std::string list_size_text(int64_t bytes) {
  std::string digits = decimal_text(bytes);
  std::size_t unit = 0;
  int64_t value = bytes;
  while (digits.size() > kListSizeWidth && unit < kSizeUnits.size()) {
    // Rounds up at each step, and the unit letter counts towards the width: 10000000001 has eleven
    // digits and becomes 9765626K, padded with two blanks.
    value = value / kUnit + (value % kUnit != 0 ? 1 : 0);
    digits = decimal_text(value) + kSizeUnits[unit];
    ++unit;
  }
  std::string out;
  if (digits.size() < kListSizeWidth) out.append(kListSizeWidth - digits.size(), ' ');
  out += digits;
  return out;
}

std::string list_date_text(int64_t epoch) {
  LocalTime at = local_time_of(epoch);
  return format_text("%02d.%02d.%04d", at.day, at.month, at.year);
}
