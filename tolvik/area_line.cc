// Area lines of tolvik.cfg: access letter, directory, list file and password.
#include "tolvik/area_line.h"

#include <algorithm>

#include "common/text.h"
#include "tolvik/area_walk.h"

namespace {

// Position of the access letter; the directory follows it.
constexpr std::size_t kLetterAt = 3;

std::string trimmed(std::string_view text) {
  std::string value(text);
  text_ltrim(value);
  text_rtrim(value);
  return value;
}

}  // namespace

// Only upper-case letters match, so 'k' would give 3; the line has to be upper-cased before.
int32_t access_level_of(char letter) {
  if (letter == 'A') return 1;
  if (letter == 'K') return 2;
  return 3;
}

// Example: "XYZK C:\FILES LIST.TXT ! PW" gives level 2, directory "C:\FILES\", list file
// "LIST.TXT" and password "PW". Fields are filled as the line is read, so after false the area may
// hold some of them.
bool parse_area_line(std::string_view line, AreaLine& area) {
  if (line.size() <= kLetterAt) return false;
  area.access_level = access_level_of(line[kLetterAt]);

  std::string rest(line.substr(kLetterAt + 1));
  text_ltrim(rest);
  int32_t blank = text_pos(rest, " ");
  if (blank == 0) return false;  // a directory without a list file

  area.directory = text_left(rest, blank - 1);
  add_backslash(area.directory);
  area.full_directory = area.directory;
  cut_to(area.directory, kMaxAreaDirectory);

  std::string_view after(rest);
  // Positions count from 1, so blank is also the number of characters up to and including that
  // blank.
  after.remove_prefix(static_cast<std::size_t>(blank));
  int32_t bang = text_pos(after, "!");
  if (bang == 0) {
    area.list_file = trimmed(after);
    area.password.clear();
  } else {
    area.list_file =
        trimmed(after.substr(0, static_cast<std::size_t>(bang) - 1));
    area.password = trimmed(after.substr(static_cast<std::size_t>(bang)));
  }
  if (area.list_file.empty()) return false;
  area.from_directory = area.list_file == kDirectoryAreaMarker;
  cut_to(area.list_file, kMaxListFileName);
  cut_to(area.password, kMaxAreaPassword);
  return true;
}

// The key is matched in the upper-cased line, the title cut from the other one. Trimming first
// puts the key at index 0 there too, and the min keeps substr from throwing on a shorter text.
bool take_area_title(std::string_view prepared, std::string_view as_written, std::string& title) {
  if (prepared.substr(0, kAreaTitleKey.size()) != kAreaTitleKey) return false;
  title = trimmed(as_written);
  title = trimmed(std::string_view(title).substr(std::min(kAreaTitleKey.size(), title.size())));
  cut_to(title, kMaxAreaTitle);
  return true;
}
