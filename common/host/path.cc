// Resolves the system's path texts against the host file system, one component at a time.
#include "common/host/path.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <time.h>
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

// The components of a text, empty ones (from repeated separators) dropped.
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

std::string join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined = dir;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// Whether the entry exists; directory tells whether it is a directory
// itself (not a link to one).
bool entry_exists(const std::string& path, bool& directory) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  directory = S_ISDIR(info.st_mode);
  return true;
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

// The entries of one directory by their lower-cased names, each giving the
// first name in byte order among those equal ignoring ASCII case, with the
// directory's change time when it was read.
struct Listing {
  struct timespec changed = {};
  // Whether the change time was old enough when the directory was read that
  // any later change shows as a new time: a file system stamps a change with
  // a clock of coarse steps (two seconds on some), so a change made within
  // the same step as the reading may leave the time as it was.
  bool settled = false;
  std::unordered_map<std::string, std::string> by_lower;
};

// Seconds within which a directory's change time is not trusted to show
// every change.
constexpr time_t kTimeStampStep = 2;

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool settled_at(const struct timespec& changed, const struct timespec& now) {
  return changed.tv_sec + kTimeStampStep < now.tv_sec;
}

// Directories are read once and again only when they have changed, so that
// a run that resolves many upper-cased names in one lower-case tree does not
// read the same directories over and over. Never destroyed, like the record
// of open files.
std::unordered_map<std::string, Listing>& listings() {
  static auto* cache = new std::unordered_map<std::string, Listing>;
  return *cache;
}

// The listing of dir, read anew when forced or when the directory changed.
const Listing* listing_of(const std::string& dir, bool force, bool& fresh) {
  const char* name = dir.empty() ? "." : dir.c_str();
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct stat info;
  if (::stat(name, &info) != 0) return nullptr;
  Listing& listing = listings()[dir];
  fresh = false;
  if (!force && !listing.by_lower.empty() &&
      same_time(listing.changed, info.st_mtim)) {
    return &listing;
  }
  fresh = true;
  DIR* handle = ::opendir(name);
  if (handle == nullptr) return nullptr;
  listing.by_lower.clear();
  listing.changed = info.st_mtim;
  listing.settled = settled_at(info.st_mtim, now);
  while (const struct dirent* entry = ::readdir(handle)) {
    std::string_view candidate(entry->d_name);
    std::string& best = listing.by_lower[lower_ascii(candidate)];
    if (best.empty() || candidate < best) best = std::string(candidate);
  }
  ::closedir(handle);
  return &listing;
}

// The entry of dir equal to name ignoring ASCII case, the first in byte
// order when several are; empty when there is none.
std::string find_case_match(const std::string& dir, std::string_view name, bool& directory) {
  std::string key = lower_ascii(name);
  bool fresh = false;
  for (bool force : {false, true}) {
    const Listing* listing = listing_of(dir, force, fresh);
    if (listing == nullptr) return {};
    auto found = listing->by_lower.find(key);
    if (found == listing->by_lower.end()) {
      // A name missing from a settled listing of an unchanged directory is
      // missing from the disk: a stale index full of such names costs no
      // reading of the directory per name. Only a listing whose time may
      // not show a change made a moment ago is read once more.
      if (fresh || listing->settled) break;
      continue;
    }
    // A name kept in the listing but gone from the disk is looked for once
    // more.
    if (fresh || entry_exists(join(dir, found->second), directory)) {
      return found->second;
    }
    if (fresh) break;
  }
  return {};
}

// The entry of dir that a component names: exactly that name, else the
// first equal to it ignoring ASCII case; empty when there is none.
// Directory tells whether the entry was seen to be a directory on the way.
std::string resolve_component(const std::string& dir, std::string_view part, bool& directory) {
  directory = false;
  std::string exact = join(dir, part);
  if (entry_exists(exact, directory)) return exact;
  std::string match = find_case_match(dir, part, directory);
  return match.empty() ? std::string() : join(dir, match);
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

// Seen tells that the entry was found to be a directory already; a link
// to one is looked at through the link.
void remember_directory(std::string_view prefix, const std::string& host, bool seen) {
  struct stat info;
  if (seen || (::stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
    known_directories().insert_or_assign(std::string(prefix), host);
  }
}

// A path text with its directory components resolved: the host directory,
// the last component as written, and whether every directory was found.
struct PathWalk {
  std::string directory;
  std::string_view last;
  bool resolving = true;
  bool trailing = false;
};

// Resolves the directory components of a text that is not empty once its
// drive is dropped.
PathWalk walk_directories(std::string_view text) {
  PathWalk walk;
  const bool absolute = is_separator(text.front());
  walk.trailing = is_separator(text.back());
  std::vector<std::string_view> parts = split_components(text);

  // The directory components as written, each ended by a NUL, after the
  // root or the working directory: prefix i ends at ends[i]. The deepest
  // one already resolved is where the walk starts.
  const std::size_t directories = parts.empty() ? 0 : parts.size() - 1;
  std::string prefixes = absolute ? "/" : working_directory_key();
  prefixes.reserve(prefixes.size() + text.size() + 1);
  std::vector<std::size_t> ends(directories);
  for (std::size_t i = 0; i < directories; ++i) {
    prefixes += parts[i];
    prefixes += '\0';
    ends[i] = prefixes.size();
  }
  auto prefix = [&](std::size_t i) { return std::string_view(prefixes).substr(0, ends[i]); };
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
      bool directory = false;
      std::string resolved = resolve_component(walk.directory, part, directory);
      if (!resolved.empty()) {
        walk.directory = std::move(resolved);
        remember_directory(prefix(i), walk.directory, directory);
        continue;
      }
      // New files are created under the name as written.
      walk.resolving = false;
    }
    walk.directory = join(walk.directory, part);
  }
  if (!parts.empty()) walk.last = parts.back();
  return walk;
}

bool drop_drive(std::string_view& text) {
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    text.remove_prefix(2);
  }
  return !text.empty();
}

}  // namespace

std::string host_path(std::string_view text) {
  if (!drop_drive(text)) return {};
  PathWalk walk = walk_directories(text);
  if (walk.last.empty()) return walk.directory;
  std::string result;
  bool directory = false;
  if (walk.resolving) result = resolve_component(walk.directory, walk.last, directory);
  if (result.empty()) result = join(walk.directory, walk.last);
  if (walk.trailing) result += '/';
  return result;
}

std::string host_path_as_written(std::string_view text) {
  if (!drop_drive(text)) return {};
  PathWalk walk = walk_directories(text);
  if (walk.last.empty() || !walk.resolving || walk.trailing) return {};
  return join(walk.directory, walk.last);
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
