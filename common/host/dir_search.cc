// Wildcard search over the ordinary files of one directory, and creating directories.
#include "common/host/dir_search.h"

#include <algorithm>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "common/host/path.h"

namespace {

// Writable by this user only (and narrowed by the umask), so that a
// directory made here can be trusted by the runs that find it later.
constexpr mode_t kNewDirectoryMode = 0755;
constexpr std::string_view kAnyExtension = ".*";

bool is_separator(char c) { return c == '\\' || c == '/'; }

char ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_upper_text(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ascii_upper(c);
  return upper;
}

// Where the last component of a path text begins: after the last separator,
// or after a leading drive letter and colon.
std::size_t last_component_start(std::string_view text) {
  for (std::size_t i = text.size(); i > 0; --i) {
    if (is_separator(text[i - 1])) return i;
  }
  if (text.size() >= 2 && text[1] == ':') {
    char drive = ascii_upper(text[0]);
    if (drive >= 'A' && drive <= 'Z') return 2;
  }
  return 0;
}

// Glob match ignoring ASCII case: "?" one character, "*" any run. After a
// mismatch the last "*" takes one more character, which keeps it linear
// enough for names.
bool glob_match(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' ||
                ascii_upper(pattern[p]) == ascii_upper(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool name_matches(std::string_view pattern, std::string_view name) {
  if (glob_match(pattern, name)) return true;
  // "NAME.*" also finds a file called NAME, so "*.*" finds every file.
  if (name.find('.') == std::string_view::npos && pattern.size() >= kAnyExtension.size() &&
      pattern.substr(pattern.size() - kAnyExtension.size()) == kAnyExtension) {
    return glob_match(pattern.substr(0, pattern.size() - kAnyExtension.size()),
                      name);
  }
  return false;
}

bool found_before(const FoundFile& a, const FoundFile& b) {
  std::string upper_a = ascii_upper_text(a.name);
  std::string upper_b = ascii_upper_text(b.name);
  if (upper_a != upper_b) return upper_a < upper_b;
  return a.name < b.name;
}

}  // namespace

std::vector<FoundFile> find_files(std::string_view pattern_text) {
  std::size_t start = last_component_start(pattern_text);
  std::string_view pattern = pattern_text.substr(start);
  std::string resolved = host_path(pattern_text.substr(0, start));
  // No directory part: the working directory.
  const std::string dir = resolved.empty() ? std::string(".") : resolved;
  std::vector<FoundFile> found;
  DIR* handle = ::opendir(dir.c_str());
  if (handle == nullptr) return found;
  const std::string prefix = dir.back() == '/' ? dir : dir + '/';
  while (const struct dirent* entry = ::readdir(handle)) {
    std::string_view name(entry->d_name);
    if (name.empty() || name.front() == '.') continue;
    if (!name_matches(pattern, name)) continue;
    struct stat info;
    std::string full = prefix + std::string(name);
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    FoundFile file;
    file.name = std::string(name);
    file.size = static_cast<int64_t>(info.st_size);
    file.written = local_time_of(static_cast<int64_t>(info.st_mtime));
    found.push_back(std::move(file));
  }
  ::closedir(handle);
  std::sort(found.begin(), found.end(), found_before);
  return found;
}

bool wildcard_matches(std::string_view pattern, std::string_view name) {
  return name_matches(pattern, name);
}

bool has_wildcard(std::string_view text) {
  std::string_view last = text.substr(last_component_start(text));
  return last.find_first_of("*?") != std::string_view::npos;
}

bool make_directory(std::string_view path_text) {
  std::string host = host_path(path_text);
  if (host.empty()) return false;
  return ::mkdir(host.c_str(), kNewDirectoryMode) == 0;
}
