// The lines of the file lists for callers: area headers and file entries in 79 columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Widest line of a list, and its columns: the name, the size right-aligned,
// the date (DD.MM.YYYY), each followed by a blank, then the description.
inline constexpr std::size_t kListWidth = 79;
inline constexpr std::size_t kListNameWidth = 12;
inline constexpr std::size_t kListSizeWidth = 10;
inline constexpr std::size_t kListDateWidth = 10;
inline constexpr std::size_t kListDescColumn =
    kListNameWidth + 1 + kListSizeWidth + 1 + kListDateWidth + 1;
inline constexpr std::size_t kListDescWidth = kListWidth - kListDescColumn;

// One file of a list: its description and the continuation lines of its
// list file, each a text of its own.
struct ListedFile {
  std::string name;
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970 (UTC), shown as local date
  std::vector<std::string> texts;
};

// A header: the title, a line of "=" under it as long as the title, and
// an empty line; each line ends in LF.
std::string list_header(std::string_view title);

// The lines of one file: a name wider than its column on a line of its
// own, then the name (or blanks), the size, the date and the description,
// which is broken at blanks (a word wider than its column is broken where
// the column ends) onto lines that begin in the description's column; each
// continuation text starts a line of its own there. Blanks at the ends of
// lines are cut. Each line ends in LF.
std::string list_entry(const ListedFile& file);

// A size in the width of its column: bytes, or when they do not fit,
// kilobytes with "K", megabytes with "M" and so on, rounded up.
std::string list_size_text(int64_t bytes);

// The local date of a moment, DD.MM.YYYY.
std::string list_date_text(int64_t epoch);
