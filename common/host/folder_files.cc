// Small text files of a folder that others may write into: bounded, never through a link.
#include "common/host/folder_files.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it goes out of scope.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool list_folder_names(const std::string& directory_host, std::size_t max_entries,
                       std::vector<std::string>& names, bool& more) {
  names.clear();
  more = false;
  DIR* dir = ::opendir(directory_host.empty() ? "." : directory_host.c_str());
  if (dir == nullptr) return false;
  std::size_t looked_at = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (looked_at == max_entries) {
      more = true;
      break;
    }
    ++looked_at;
    names.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return true;
}

FolderFileRead read_folder_file(const std::string& directory_host, const std::string& name,
                                std::size_t max_bytes, std::string& bytes) {
  bytes.clear();
  if (name.empty() || name.find('/') != std::string::npos) return FolderFileRead::kUnreadable;
  Descriptor dir;
  dir.fd = ::open(directory_host.empty() ? "." : directory_host.c_str(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0) return FolderFileRead::kUnreadable;
  // What the entry is, before anything is opened: a device may act on an open.
  struct stat info;
  if (::fstatat(dir.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return FolderFileRead::kUnreadable;
  }
  if (!S_ISREG(info.st_mode)) return FolderFileRead::kNotRegular;
  Descriptor file;
  file.fd =
      ::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file.fd < 0) {
    return errno == ELOOP ? FolderFileRead::kNotRegular : FolderFileRead::kUnreadable;
  }
  // The entry may have been swapped since it was looked at.
  if (::fstat(file.fd, &info) != 0) return FolderFileRead::kUnreadable;
  if (!S_ISREG(info.st_mode)) return FolderFileRead::kNotRegular;
  if (static_cast<std::size_t>(info.st_size) > max_bytes) return FolderFileRead::kTooLarge;
  std::string content(max_bytes + 1, '\0');
  std::size_t have = 0;
  while (have < content.size()) {
    ssize_t got = ::read(file.fd, content.data() + have, content.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return FolderFileRead::kUnreadable;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  // A file that grew while it was read is as large as it grew.
  if (have > max_bytes) return FolderFileRead::kTooLarge;
  content.resize(have);
  bytes = std::move(content);
  return FolderFileRead::kRead;
}
