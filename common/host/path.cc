// Resolves the system's path texts against the host file system, one component at a time.
#include "common/host/path.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "common/host/dir_listing.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}


// The entry of dir that a component names: exactly that name (unless it is
// known to be missing), else the first equal to it ignoring case;
// empty when there is none. Kind tells what the entry was seen to be.
std::string resolve_component(const std::string& dir, std::string_view part, EntryKind& kind,
                              bool exact_missing = false) {
  std::string entry = resolve_entry(dir, part, exact_missing, kind);
  return entry.empty() ? std::string() : join_path(dir, entry);
}

// Relative prefixes are known per working directory (a program may change
// it, and tests do), named by its device and inode.
std::string working_directory_key() {
  struct stat info;
  if (::stat(".", &info) != 0) return "?";
  return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + ":";
}

// Directories already resolved in this run, by the components as written
// (each ended by a NUL), so that the many paths into one tree do not look
// at every parent again. Only existing directories are kept; the working
// directory does not change during a run.
// Looked up by a piece of one text, without a string of its own.
struct PrefixHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

using KnownDirectories =
    std::unordered_map<std::string, std::string, PrefixHash, std::equal_to<>>;

KnownDirectories& known_directories() {
  static auto* known = new KnownDirectories;
  return *known;
}

const std::string* known_directory(std::string_view prefix) {
  auto found = known_directories().find(prefix);
  return found == known_directories().end() ? nullptr : &found->second;
}

// The key of a resolved directory written as it is on the disk: every
// component of it is there under exactly that name, so the host path
// resolves to itself. root is the key's start ("/" or the working
// directory's).
std::string key_of_host(std::string_view root, const std::string& host) {
  std::string key;
  key.reserve(root.size() + host.size() + 1);
  key += root;
  // A resolved host path has one "/" between components and none at its
  // end: each separator becomes the NUL that ends a component.
  std::string_view rest(host);
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  for (char c : rest) key += c == '/' ? '\0' : c;
  if (!rest.empty()) key += '\0';
  return key;
}

// Keeps a resolved entry when it is a directory (a link to one is looked
// at through the link), under the text's prefix and under its host path,
// so that paths written in either case find it.
void remember_directory(std::string_view root, std::string_view prefix,
                        const std::string& host, EntryKind kind) {
  struct stat info;
  if (kind == EntryKind::kOther) return;
  if (kind == EntryKind::kUnknown &&
      (::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
    return;
  }
  KnownDirectories& known = known_directories();
  known.insert_or_assign(std::string(prefix), host);
  std::string own = key_of_host(root, host);
  if (own != prefix) known.insert_or_assign(std::move(own), host);
}

// A path text with its directory components resolved: the host directory,
// the last component as written, and whether every directory was found.
// The keys of the text's prefixes, the last component's included, are kept
// for remembering what the last component resolves to.
struct PathWalk {
  std::string directory;
  std::string_view last;
  bool resolving = true;
  bool trailing = false;
  std::string prefixes;  // "/" or the working directory's key, then components
  std::size_t root_length = 0;
  bool keyed = true;  // whether prefixes holds the keys
  std::string_view root() const { return std::string_view(prefixes).substr(0, root_length); }
  // The key of the whole text, the last component's included.
  std::string_view whole() const { return prefixes; }
};

// Resolves the directory components of a text that is not empty once its
// drive is dropped.
PathWalk walk_directories(std::string_view text) {
  PathWalk walk;
  const bool absolute = is_separator(text.front());
  walk.trailing = is_separator(text.back());
  std::vector<std::string_view> parts = split_components(text);

  // The components as written, each ended by a NUL, after the root or the
  // working directory: prefix i ends at ends[i]. The deepest directory
  // already resolved is where the walk starts.
  const std::size_t directories = parts.empty() ? 0 : parts.size() - 1;
  // A name alone in the working directory (a configuration or session
  // file) is resolved without the keys: it needs no look at the working
  // directory itself.
  walk.keyed = absolute || directories > 0;
  if (!walk.keyed) {
    walk.directory = "";
    if (!parts.empty()) walk.last = parts.back();
    return walk;
  }
  walk.prefixes = absolute ? "/" : working_directory_key();
  walk.root_length = walk.prefixes.size();
  walk.prefixes.reserve(walk.prefixes.size() + text.size() + 1);
  std::vector<std::size_t> ends(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    walk.prefixes += parts[i];
    walk.prefixes += '\0';
    ends[i] = walk.prefixes.size();
  }
  auto prefix = [&](std::size_t i) { return std::string_view(walk.prefixes).substr(0, ends[i]); };
  walk.directory = absolute ? "/" : "";
  std::size_t first = 0;
  for (std::size_t i = directories; i > 0; --i) {
    if (const std::string* known = known_directory(prefix(i - 1))) {
      walk.directory = *known;
      first = i;
      break;
    }
  }
  for (std::size_t i = first; i < directories; ++i) {
    std::string_view part = parts[i];
    if (walk.resolving) {
      EntryKind kind = EntryKind::kUnknown;
      std::string resolved = resolve_component(walk.directory, part, kind);
      if (!resolved.empty()) {
        walk.directory = std::move(resolved);
        remember_directory(walk.root(), prefix(i), walk.directory, kind);
        continue;
      }
      // New files are created under the name as written.
      walk.resolving = false;
    }
    walk.directory = join_path(walk.directory, part);
  }
  if (!parts.empty()) walk.last = parts.back();
  return walk;
}

// The host path of a text whose directories are resolved: the last
// component as a directory resolved before, else resolved now (not tried
// under the name written when that is known to be missing), else as
// written.
std::string resolve_last(PathWalk& walk, bool exact_missing) {
  std::string result;
  if (walk.resolving) {
    if (const std::string* known = walk.keyed ? known_directory(walk.whole()) : nullptr) {
      result = *known;
    } else {
      EntryKind kind = EntryKind::kUnknown;
      result = resolve_component(walk.directory, walk.last, kind, exact_missing);
      // A last component is mostly a file: only one seen to be a directory
      // itself is kept, without a look through a link.
      if (!result.empty() && kind == EntryKind::kDirectory && walk.keyed) {
        remember_directory(walk.root(), walk.whole(), result, kind);
      }
    }
  }
  if (result.empty()) result = join_path(walk.directory, walk.last);
  if (walk.trailing) result += '/';
  return result;
}

bool drop_drive(std::string_view& text) {
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    text.remove_prefix(2);
  }
  return !text.empty();
}

}  // namespace

std::vector<std::string_view> split_components(std::string_view text) {
  std::vector<std::string_view> parts;
  parts.reserve(static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_separator)) + 1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string host_path(std::string_view text) {
  if (!drop_drive(text)) return {};
  PathWalk walk = walk_directories(text);
  if (walk.last.empty()) return walk.directory;
  return resolve_last(walk, false);
}

std::string host_path_other_case(std::string_view text) {
  if (!drop_drive(text)) return {};
  PathWalk walk = walk_directories(text);
  if (walk.last.empty()) return walk.directory;
  return resolve_last(walk, true);
}

std::string host_path_as_written(std::string_view text) {
  if (!drop_drive(text)) return {};
  PathWalk walk = walk_directories(text);
  if (walk.last.empty() || !walk.resolving || walk.trailing) return {};
  return join_path(walk.directory, walk.last);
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
  return join_path(cwd, host);
}
