// The magic-file folder: each regular file in it a magic name, each of its lines a path to send.
#include "varnek/config/magic_folder.h"

#include <string_view>

#include "common/host/path.h"
#include "common/text.h"
#include "varnek/records/settings.h"

namespace {

// Turns a folder of files into magic names with their passwords and targets. The names from
// list_magic_folder go one by one to read_folder_magic, which cuts a file's bytes into lines for
// take_line to sort. No state outlasts a call: what FolderMagic already holds decides how the next
// line is taken.
constexpr char kCommentMark = '#';
constexpr char kPasswordMark = '!';

// A line without the blanks, tabs and CR at its ends.
std::string_view trimmed(std::string_view line) {
  constexpr std::string_view kSpace = " \t\r";
  std::size_t first = line.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return std::string_view();
  return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

void take_line(std::string_view line, FolderMagic& magic) {
  if (line.empty() || line.front() == kCommentMark) return;
  // Comments and blank lines leave both fields empty, so a password may follow them. After a
  // target or a password, a line beginning with "!" is a target, its mark kept.
  if (line.front() == kPasswordMark && magic.targets.empty() && magic.password.empty()) {
    std::string password(trimmed(line.substr(1)));
    text_upper(password);
    cut_to(password, kMaxFolderPassword);
    magic.password = password;
    return;
  }
  // The 101st path only sets the flag; comments and blank lines returned above and never set it.
  if (magic.targets.size() == kMaxMagicTargets) {
    magic.more_targets = true;
    return;
  }
  std::string target(line);
  cut_to(target, kMaxSettingText);
  magic.targets.push_back(std::move(target));
}

}  // namespace

bool list_magic_folder(const std::string& folder_text, std::vector<std::string>& files,
                       bool& more) {
  return list_folder_names(host_path(folder_text), kMaxFolderEntries, files, more);
}

FolderFileRead read_folder_magic(const std::string& folder_text, const std::string& file,
                                 FolderMagic& magic) {
  magic = FolderMagic{};
  magic.file = file;
  magic.name = file;
  text_upper(magic.name);
  std::string bytes;
  FolderFileRead read = read_folder_file(host_path(folder_text), file, kMaxMagicFileBytes, bytes);
  if (read != FolderFileRead::kRead) return read;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    take_line(trimmed(rest.substr(0, end)), magic);
    // A last line without "\n" has been taken by now. Going on would add 1 to npos, which wraps to
    // 0, so rest would never shrink and the loop never end.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return read;
}

std::string folder_file_text(const std::string& folder_text, const std::string& file) {
  // The folder's own separator: "/" for a folder written the Unix way.
  const bool unix_form = folder_text.find('\\') == std::string::npos &&
                         folder_text.find('/') != std::string::npos;
  // A folder with both separators or neither gets "\": "MAGIC" and "LIST" give "MAGIC\LIST".
  const char separator = unix_form ? '/' : '\\';
  std::string text = folder_text;
  if (!text.empty() && text.back() != separator) text += separator;
  return text + file;
}

bool folder_target_is_pattern(const FolderMagic& magic, const std::string& target) {
  return magic.name.find_first_of("*?") != std::string::npos ||
         target.find_first_of("*?") != std::string::npos;
}
