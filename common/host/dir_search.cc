// Wildcard search over the ordinary files of one directory, and creating directories.
#include "common/host/dir_search.h"

#include <algorithm>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "common/host/name_coding.h"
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

// Glob match, "?" one character, "*" any run, with same telling whether a
// pattern character matches a name character. After a mismatch the last
// "*" takes one more character, which keeps it linear enough for names.
template <typename Char, typename Same>
bool glob_match(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
                Same same) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::basic_string_view<Char>::npos;
  std::size_t star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == Char('*')) {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == Char('?') || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::basic_string_view<Char>::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == Char('*')) ++p;
  return p == pattern.size();
}

template <typename Char>
bool ends_in_any_extension(std::basic_string_view<Char> pattern) {
  return pattern.size() >= kAnyExtension.size() &&
         std::equal(kAnyExtension.begin(), kAnyExtension.end(),
                    pattern.end() - kAnyExtension.size(),
                    [](char a, Char b) { return Char(a) == b; });
}

template <typename Char, typename Same>
bool glob_matches_name(std::basic_string_view<Char> pattern, std::basic_string_view<Char> name,
                       Same same) {
  if (glob_match(pattern, name, same)) return true;
  // "NAME.*" also finds a file called NAME, so "*.*" finds every file.
  if (name.find(Char('.')) == std::basic_string_view<Char>::npos &&
      ends_in_any_extension(pattern)) {
    return glob_match(pattern.substr(0, pattern.size() - kAnyExtension.size()), name, same);
  }
  return false;
}

bool same_ascii(char a, char b) { return ascii_upper(a) == ascii_upper(b); }
bool same_character(char32_t a, char32_t b) { return a == b; }

// ASCII names match byte by byte ignoring ASCII case; a pattern or name
// beyond ASCII matches by its characters in either coding (the pattern in
// each reading it has, the name as a name on disk is read).
bool name_matches(std::string_view pattern, std::string_view name) {
  if (is_ascii_name(pattern) && is_ascii_name(name)) {
    return glob_matches_name(pattern, name, same_ascii);
  }
  const std::u32string characters = folded_characters(name);
  const std::u32string own = folded_characters(pattern);
  if (glob_matches_name(std::u32string_view(own), std::u32string_view(characters),
                        same_character)) {
    return true;
  }
  if (!reads_as_utf8(pattern)) return false;
  const std::u32string cp437 = folded_characters(pattern, true);
  return glob_matches_name(std::u32string_view(cp437), std::u32string_view(characters),
                           same_character);
}

bool holds_control_character(std::string_view name) {
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return true;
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
    const std::string_view name = entry->d_name;
    if (name.empty() || name.front() == '.') continue;
    // A line end in an uploaded name would put a line of its own into the
    // response list: such names are never found.
    if (holds_control_character(name)) continue;
    if (!name_matches(pattern, name)) continue;
    struct stat info;
    std::string full = prefix + std::string(name);
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    FoundFile file;
    file.name = std::string(name);
    file.text_name = name_in_text_coding(name);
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
