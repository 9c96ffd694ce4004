// Resolves the system's path texts against the host file system, one component at a time.
#include "common/host/path.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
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

// What is known of an entry met on the way: a directory itself, something
// else, or a link (or an entry of a file system that does not say) that
// has to be looked at through.
enum class EntryKind { kDirectory, kOther, kUnknown };

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return S_ISLNK(mode) ? EntryKind::kUnknown : EntryKind::kOther;
}

EntryKind kind_of_type(unsigned char type) {
  if (type == DT_DIR) return EntryKind::kDirectory;
  return (type == DT_LNK || type == DT_UNKNOWN) ? EntryKind::kUnknown : EntryKind::kOther;
}

// Whether the entry exists (not followed when it is a link).
bool entry_exists(const std::string& path, EntryKind& kind) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  kind = kind_of_mode(info.st_mode);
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
  struct Entry {
    std::string name;
    EntryKind kind = EntryKind::kUnknown;
  };
  struct timespec changed = {};
  // Whether the change time was old enough when the directory was read that
  // any later change shows as a new time: a file system stamps a change with
  // a clock of coarse steps (two seconds on some), so a change made within
  // the same step as the reading may leave the time as it was.
  bool settled = false;
  bool read = false;
  std::unordered_map<std::string, Entry> by_lower;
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

// A directory's change time, looked at once for one lookup.
struct DirectoryTime {
  bool known = false;
  struct timespec changed = {};
};

void add_entry(Listing& listing, const struct dirent64& entry) {
  std::string_view candidate(entry.d_name);
  Listing::Entry& best = listing.by_lower[lower_ascii(candidate)];
  if (best.name.empty() || candidate < best.name) {
    best.name = std::string(candidate);
    best.kind = kind_of_type(entry.d_type);
  }
}

// Reads the entries of the open directory into the listing; a reading
// error ends the listing where it came, as it ends readdir.
void read_entries(int fd, Listing& listing) {
  constexpr std::size_t kBufferSize = 32768;
  alignas(struct dirent64) static char buffer[kBufferSize];
  listing.by_lower.clear();
  for (;;) {
    ssize_t got = ::getdents64(fd, buffer, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      add_entry(listing, *entry);
      at += entry->d_reclen;
    }
  }
}

// Reads dir into its listing, with the change time given or, for a
// directory not looked at yet, the one of the directory opened.
bool read_listing(const char* name, Listing& listing, DirectoryTime& time) {
  int fd;
  do {
    fd = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat info;
  if (!time.known) {
    if (::fstat(fd, &info) != 0) {
      ::close(fd);
      return false;
    }
    time.changed = info.st_mtim;
    time.known = true;
  }
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  listing.changed = time.changed;
  listing.settled = settled_at(time.changed, now);
  read_entries(fd, listing);
  listing.read = true;
  ::close(fd);
  return true;
}

// The listing of dir, read anew when forced or when the directory changed.
// The directory's time is looked at once for both tries of one lookup.
const Listing* listing_of(const std::string& dir, bool force, bool& fresh,
                          DirectoryTime& time) {
  const char* name = dir.empty() ? "." : dir.c_str();
  Listing& listing = listings()[dir];
  fresh = false;
  if (listing.read) {
    struct stat info;
    if (!time.known) {
      if (::stat(name, &info) != 0) return nullptr;
      time.changed = info.st_mtim;
      time.known = true;
    }
    if (!force && same_time(listing.changed, time.changed)) return &listing;
  }
  fresh = true;
  return read_listing(name, listing, time) ? &listing : nullptr;
}

// The entry of dir equal to name ignoring ASCII case, the first in byte
// order when several are; empty when there is none.
std::string find_case_match(const std::string& dir, std::string_view name, EntryKind& kind) {
  std::string key = lower_ascii(name);
  bool fresh = false;
  DirectoryTime time;
  for (bool force : {false, true}) {
    const Listing* listing = listing_of(dir, force, fresh, time);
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
    // A fresh or settled listing of an unchanged directory holds what is
    // on the disk. A name kept in another listing but gone from the disk
    // is looked for once more.
    if (fresh || listing->settled) {
      kind = found->second.kind;
      return found->second.name;
    }
    if (entry_exists(join(dir, found->second.name), kind)) return found->second.name;
  }
  return {};
}

// The entry of dir that a component names: exactly that name (unless it is
// known to be missing), else the first equal to it ignoring ASCII case;
// empty when there is none. Kind tells what the entry was seen to be.
std::string resolve_component(const std::string& dir, std::string_view part, EntryKind& kind,
                              bool exact_missing = false) {
  kind = EntryKind::kUnknown;
  std::string exact = join(dir, part);
  if (!exact_missing && entry_exists(exact, kind)) return exact;
  std::string match = find_case_match(dir, part, kind);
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

// The key of a resolved directory written as it is on the disk: every
// component of it is there under exactly that name, so the host path
// resolves to itself. root is the key's start ("/" or the working
// directory's).
std::string key_of_host(std::string_view root, const std::string& host) {
  std::string key(root);
  for (std::string_view part : split_components(host)) {
    key += part;
    key += '\0';
  }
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
    walk.directory = join(walk.directory, part);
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
  if (result.empty()) result = join(walk.directory, walk.last);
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
