// Resolves the system's path texts against the host file system, one component at a time.
#include "common/host/path.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The components of a text, empty ones (from repeated separators) dropped.
std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined = dir;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool entry_exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The entry of dir equal to name ignoring ASCII case, the first in byte
// order when several are; empty when there is none.
std::string find_case_match(const std::string& dir, std::string_view name) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return {};
  std::string best;
  while (const struct dirent* entry = ::readdir(handle)) {
    std::string_view candidate(entry->d_name);
    if (!equal_ignoring_ascii_case(candidate, name)) continue;
    if (best.empty() || candidate < best) best = std::string(candidate);
  }
  ::closedir(handle);
  return best;
}

}  // namespace

std::string host_path(std::string_view text) {
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    text.remove_prefix(2);
  }
  if (text.empty()) return {};
  const bool absolute = is_separator(text.front());
  const bool trailing = is_separator(text.back());
  std::vector<std::string_view> parts = split_components(text);

  std::string result = absolute ? "/" : "";
  bool resolving = true;
  for (std::string_view part : parts) {
    if (resolving) {
      std::string exact = join(result, part);
      if (entry_exists(exact)) {
        result = std::move(exact);
        continue;
      }
      std::string match = find_case_match(result, part);
      if (!match.empty()) {
        result = join(result, match);
        continue;
      }
      // New files are created under the name as written.
      resolving = false;
    }
    result = join(result, part);
  }
  if (trailing && !parts.empty()) result += '/';
  return result;
}

std::string absolute_path(const std::string& host) {
  if (!host.empty() && host.front() == '/') return host;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return host;
    buffer.resize(buffer.size() * 2);
  }
  std::string cwd = buffer.data();
  if (host.empty()) return cwd;
  return join(cwd, host);
}
