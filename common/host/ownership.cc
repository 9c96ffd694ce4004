// Entries made by a run of root are given to the owner of the directory they are made in.
#include "common/host/ownership.h"

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/dir_search.h"
#include "common/host/entries.h"
#include "common/host/files.h"
#include "common/host/path.h"

namespace {

// The directory a host path stands in: all before its last "/", "/" for
// an entry of the root, "." for a bare name.
std::string parent_of(const std::string& host) {
  std::size_t slash = host.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : host.substr(0, slash);
}

// The owner of the directory a new entry was made in, when the entry is to
// be given to it: only a run of root gives, and only to another user.
bool new_owner_of(const std::string& host, struct stat& parent) {
  if (::geteuid() != 0) return false;
  return ::stat(parent_of(host).c_str(), &parent) == 0 && parent.st_uid != 0;
}

}  // namespace

bool open_appending_for_directory_owner(HostFile& file, std::string_view path_text) {
  const std::string host = host_path(path_text);
  const bool existed = !host.empty() && entry_exists(host);
  if (!file.open_regular(path_text, OpenMode::kAppend)) return false;
  struct stat parent;
  if (!existed && new_owner_of(host, parent)) file.change_owner(parent.st_uid, parent.st_gid);
  return true;
}

bool make_directory_for_parent_owner(std::string_view path_text) {
  if (!make_directory(path_text)) return false;
  const std::string host = host_path(path_text);
  struct stat parent;
  if (!new_owner_of(host, parent)) return true;
  // The directory just made, not whatever its name may lead to by now.
  int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return true;
  // One that cannot be given stays root's.
  [[maybe_unused]] int given = ::fchown(fd, parent.st_uid, parent.st_gid);
  ::close(fd);
  return true;
}
