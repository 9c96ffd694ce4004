// Entries of one directory as they are, links not followed, for walking a file area.
#include "common/host/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

WalkKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return WalkKind::kFile;
  if (S_ISDIR(mode)) return WalkKind::kDirectory;
  return WalkKind::kOther;
}

// Leaves the name alone, so entry_facts fills everything but the name.
void take_facts(const struct stat& info, WalkEntry& entry) {
  entry.kind = kind_of(info.st_mode);
  entry.size = static_cast<int64_t>(info.st_size);
  entry.modified = static_cast<int64_t>(info.st_mtime);
}

}  // namespace

bool walk_directory(const std::string& host, std::size_t limit, bool follow_last,
                    std::vector<WalkEntry>& entries, bool& cut) {
  entries.clear();
  cut = false;
  // O_NOFOLLOW concerns only the last component: links earlier in the path are still followed.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow_last ? 0 : O_NOFOLLOW);
  int fd = ::open(host.empty() ? "." : host.c_str(), flags);
  if (fd < 0) return false;
  DIR* handle = ::fdopendir(fd);
  // Only a successful fdopendir takes over fd, so on failure it is closed here.
  if (handle == nullptr) {
    ::close(fd);
    return false;
  }
  while (const struct dirent* found = ::readdir(handle)) {
    std::string name(found->d_name);
    if (name == "." || name == "..") continue;
    // Tested before adding, so a directory of exactly limit entries is not cut; with limit 2, the
    // third name sets cut.
    if (entries.size() == limit) {
      cut = true;
      break;
    }
    struct stat info;
    WalkEntry entry;
    // Looked up relative to the open directory, so renaming it meanwhile does no harm. An entry
    // that vanished keeps its default facts but is still listed.
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) take_facts(info, entry);
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
  }
  ::closedir(handle);  // closes fd as well
  return true;
}

bool entry_facts(const std::string& host, WalkEntry& facts) {
  struct stat info;
  // Flags of 0 follow a link to its target, unlike the walk; a dangling link gives false.
  if (::fstatat(AT_FDCWD, host.c_str(), &info, 0) != 0) return false;
  take_facts(info, facts);
  return true;
}
