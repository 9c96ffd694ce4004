// Listings of directories kept for the run, to find a name in another case.
#include "common/host/dir_listing.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/name_coding.h"

namespace {

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return S_ISLNK(mode) ? EntryKind::kUnknown : EntryKind::kOther;
}

EntryKind kind_of_type(unsigned char type) {
  if (type == DT_DIR) return EntryKind::kDirectory;
  return (type == DT_LNK || type == DT_UNKNOWN) ? EntryKind::kUnknown : EntryKind::kOther;
}

// The entries of one directory by their keys (an ASCII name lower-cased,
// any other by its characters in either coding, see name_coding.h), each
// giving the first name in byte order among those with that key, with the
// directory's change time when it was read.
struct Listing {
  struct Entry {
    std::string name;
    EntryKind kind = EntryKind::kUnknown;
    bool several = false;  // more than one name has its key
  };
  struct timespec changed = {};
  // Whether the change time was old enough when the directory was read that
  // any later change shows as a new time: a file system stamps a change with
  // a clock of coarse steps (two seconds on some), so a change made within
  // the same step as the reading may leave the time as it was.
  bool settled = false;
  bool read = false;
  std::unordered_map<std::string, Entry> by_key;
  // The entry a name from a text names, under the first of its keys that
  // the listing holds; none when it holds neither.
  const Entry* find(const LookupKeys& keys) const {
    auto found = by_key.find(keys.first);
    if (found == by_key.end() && !keys.second.empty()) found = by_key.find(keys.second);
    return found == by_key.end() ? nullptr : &found->second;
  }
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
  Listing::Entry& best = listing.by_key[listing_key(candidate)];
  if (!best.name.empty()) best.several = true;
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
  listing.by_key.clear();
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

// Whether the entry exists (not followed when it is a link); kind tells
// what it is.
bool entry_exists(const std::string& path, EntryKind& kind) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return false;
  kind = kind_of_mode(info.st_mode);
  return true;
}

// The entry of dir equal to name ignoring case (in either coding), the
// first in byte order when several are; empty when there is none. The
// directory's time is taken from time when it was looked at already in
// this lookup.
std::string case_match(const std::string& dir, std::string_view name, EntryKind& kind,
                       DirectoryTime& time) {
  const LookupKeys keys = lookup_keys(name);
  bool fresh = false;
  for (bool force : {false, true}) {
    const Listing* listing = listing_of(dir, force, fresh, time);
    if (listing == nullptr) return {};
    const Listing::Entry* found = listing->find(keys);
    if (found == nullptr) {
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
      kind = found->kind;
      return found->name;
    }
    if (entry_exists(join_path(dir, found->name), kind)) return found->name;
  }
  return {};
}

// What a settled listing kept from before says of name when the directory
// has not changed since: the entry of exactly that name, else the one equal
// to it ignoring case, else none (answer empty). False when it cannot say
// (no settled listing, a changed or unreadable directory, or several names
// equal to name ignoring case, one of which might be name itself); time
// then holds what was seen of the directory.
bool settled_answer(const std::string& dir, std::string_view name, std::string& answer,
                    EntryKind& kind, DirectoryTime& time) {
  auto kept = listings().find(dir);
  if (kept == listings().end() || !kept->second.read || !kept->second.settled) return false;
  const Listing& listing = kept->second;
  struct stat info;
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0) return false;
  time.changed = info.st_mtim;
  time.known = true;
  if (!same_time(listing.changed, time.changed)) return false;
  // An entry of exactly that name is listed under the first key, so a
  // single entry found there is the name itself or shows it missing.
  const Listing::Entry* found = listing.find(lookup_keys(name));
  answer.clear();
  if (found == nullptr) return true;
  if (found->several) return false;
  answer = found->name;
  kind = found->kind;
  return true;
}

}  // namespace

std::string join_path(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined = dir;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string resolve_entry(const std::string& dir, std::string_view name, bool exact_missing,
                          EntryKind& kind) {
  kind = EntryKind::kUnknown;
  DirectoryTime time;
  if (!exact_missing) {
    std::string answer;
    if (settled_answer(dir, name, answer, kind, time)) return answer;
    if (entry_exists(join_path(dir, name), kind)) return std::string(name);
  }
  return case_match(dir, name, kind, time);
}
