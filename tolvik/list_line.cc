// One line of an area's list file turned into the index records it gives.
#include "tolvik/list_line.h"

#include <algorithm>
#include <cstring>

#include "common/quoted_name.h"
#include "common/text.h"

namespace {

// Characters of a piece that make its head.
constexpr std::size_t kHeadWidth = 2;
constexpr std::string_view kSkipMark = "\x2D\xEB";
// Widest name part before the dot of an 8.3 name.
constexpr std::size_t kMaxNamePart = 8;

// The blanks trimmed from a line: tabs count only on its left.
bool is_left_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_right_blank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

std::string_view ltrimmed(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_left_blank(text[first])) ++first;
  return text.substr(first);
}

std::string_view rtrimmed(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && is_right_blank(text[end - 1])) --end;
  return text.substr(0, end);
}

// Names are looked at eight bytes at a time while they are ASCII.
constexpr uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x80 * kEveryByte;
constexpr uint64_t kLowBits = 0x7F * kEveryByte;

// The high bit of each byte of an ASCII word that is c. Each byte is tested
// on its own: no carry runs from one byte into the next.
uint64_t bytes_that_are(uint64_t word, unsigned char c) {
  uint64_t differs = word ^ (kEveryByte * c);
  return ~(differs + kLowBits) & kHighBits;
}

// An ASCII word with its letters a to z upper-cased, as the upper-case
// table does it.
uint64_t upper_word(uint64_t word) {
  uint64_t from_a = word + kEveryByte * (0x80 - 'a');
  uint64_t past_z = word + kEveryByte * (0x80 - 'z' - 1);
  uint64_t lower = from_a & ~past_z & kHighBits;
  return word ^ (lower >> 2);  // the high bit moved onto 0x20
}

bool is_separator(unsigned char c) { return c == '\\' || c == '/'; }

// Puts the name in upper case into out and gives the position after its
// last directory separator, or 0. On this host "/" separates as well as "\".
// has_tab tells whether the name holds a tab.
std::size_t take_upper_name(std::string_view name, std::string& out, bool& has_tab) {
  const unsigned char* upper = text_upper_table();
  std::size_t size = name.size();
  out.resize(size);
  char* to = out.data();
  uint64_t separators = 0;
  uint64_t tabs = 0;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + at, 8);
    if ((word & kHighBits) != 0) break;  // the table takes the rest
    separators |= bytes_that_are(word, '\\') | bytes_that_are(word, '/');
    tabs |= bytes_that_are(word, '\t');
    word = upper_word(word);
    std::memcpy(to + at, &word, 8);
  }
  for (; at < size; ++at) {
    unsigned char c = static_cast<unsigned char>(name[at]);
    to[at] = static_cast<char>(upper[c]);
    separators |= is_separator(c) ? 1 : 0;
    tabs |= c == '\t' ? 1 : 0;
  }
  has_tab = tabs != 0;
  // Most names have no directory.
  if (separators == 0) return 0;
  std::size_t separator = size;
  while (!is_separator(static_cast<unsigned char>(to[separator - 1]))) --separator;
  return separator;
}

// An entry whose name carries a directory: a new path record whenever the
// directory differs from the one before it in this list file. The
// description is what follows the name, trimmed.
void take_directory_entry(std::string_view name, std::string_view rest,
                          std::size_t separator, const ListArea& area,
                          ListCounters& counters, ListFileState& state,
                          PieceRecords& out) {
  ++counters.file_count;
  std::string_view directory = std::string_view(out.main.name).substr(0, separator);
  if (directory != state.remembered_directory) {
    state.remembered_directory.assign(directory);
    state.raw_directory.assign(name.substr(0, separator));
    ++counters.path_count;
    out.has_path = true;
    out.path.path.assign(directory);
    out.path.password = area.password;
    out.path.access_level = area.access_level;
    out.has_long_path = area.long_names && needs_long_path(directory);
    if (out.has_long_path) out.long_path.assign(state.raw_directory);
  }
  // The record keeps the name after the directory.
  out.main.name.erase(0, separator);
  if (out.main.name.size() > kMaxDirEntryName) {
    if (!area.long_names) out.finding = ListFinding::kNameCut;
    out.main.name.resize(kMaxDirEntryName);
  }
  out.main.path_no = counters.path_count;
  if (area.long_names) {
    std::string_view file_name = name.substr(separator);
    out.has_long_name = needs_long_name(file_name);
    if (out.has_long_name) out.long_name.assign(file_name);
  }

  out.desc = rtrimmed(ltrimmed(rest));
}

// An entry named without a directory: the area's own path record, and the
// description from the configured column of the line on, as it stands. A
// name that ends at a tab or at the line's end has what follows it as its
// description: a column means nothing after a tab. So has a long name that
// the long-name index keeps, and a quoted name: their length is no
// column's.
void take_plain_entry(std::string_view line, std::string_view name, std::string_view rest,
                      bool quoted, const ListArea& area, ListCounters& counters,
                      PieceRecords& out) {
  ++counters.file_count;
  if (out.main.name.size() > kMaxPlainName) {
    if (!area.long_names) out.finding = ListFinding::kNameCut;
    out.main.name.resize(kMaxPlainName);
  }
  out.main.path_no = area.path_no;
  if (area.long_names) {
    out.has_long_name = needs_long_name(name);
    if (out.has_long_name) out.long_name.assign(name);
  }

  if (quoted || out.has_long_name || rest.empty() || rest.front() == '\t') {
    out.desc = ltrimmed(rest);
    return;
  }
  std::size_t column = static_cast<std::size_t>(area.desc_column);
  out.desc = line.size() > column ? line.substr(column - 1) : std::string_view();
}

}  // namespace

bool needs_long_name(std::string_view name) {
  // a blank (only a quoted name holds one) has no 8.3 form
  if (name.size() > kMaxPlainName || name.find(' ') != std::string_view::npos) return true;
  std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return name.size() > kMaxNamePart;
  return dot > kMaxNamePart ||
         name.find('.', dot + 1) != std::string_view::npos;
}

bool needs_long_path(std::string_view directory) {
  return directory.size() > kPathField - 1;
}

bool is_skipped_head(std::string_view piece) {
  std::string_view head = ltrimmed(piece.substr(0, kHeadWidth));
  return head.empty() || head == "+" || head == ";" || head == kSkipMark;
}

void parse_list_piece(std::string_view piece, const ListArea& area,
                      ListCounters& counters, ListFileState& state,
                      PieceRecords& out) {
  out.has_path = false;
  out.has_file = false;
  out.has_long_path = false;
  out.has_long_name = false;
  out.finding = ListFinding::kNone;
  std::string_view cut = piece.substr(0, kMaxListLine);
  if (is_skipped_head(cut)) return;

  // The line is looked at where it was read; only the name is copied.
  std::string_view line = rtrimmed(ltrimmed(cut));
  std::string_view name;
  std::string_view rest;
  QuotedName quoted;
  bool is_quoted = take_quoted_name(line, quoted);
  if (is_quoted) {
    // a quoted name is taken whole, blanks and tabs included
    name = quoted.name;
    rest = line.substr(quoted.end);
  } else {
    std::size_t name_end = line.find(' ');
    if (area.unix_lists) name_end = std::min(name_end, line.substr(0, name_end).find('\t'));
    if (name_end == std::string_view::npos) name_end = line.size();
    name = line.substr(0, name_end);
    rest = line.substr(name_end);
  }
  if (rest.empty() && !area.unix_lists) {
    // a name without a description is indexed only as Unix lists write it
    out.finding = ListFinding::kNoBlank;
    return;
  }

  bool has_tab = false;
  std::size_t separator = take_upper_name(name, out.main.name, has_tab);
  if (separator > 0) {
    take_directory_entry(name, rest, separator, area, counters, state, out);
  } else {
    take_plain_entry(line, name, rest, is_quoted, area, counters, out);
  }
  // a tab in the name is the cause of any cut as well; in quotes it is meant
  if (has_tab && !is_quoted) out.finding = ListFinding::kTabInName;
  out.has_file = true;
  out.main.desc_no = counters.file_count;
  out.main.on_cd = area.on_cd;
}
