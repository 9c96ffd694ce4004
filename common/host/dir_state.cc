// The state of a directory as far as its listing goes: who it is and when its entries last changed.
#include "common/host/dir_state.h"

#include <sys/stat.h>

namespace {

// Seconds within which a change time is not trusted to show every change
// (two seconds is the coarsest step of the file systems in use).
constexpr int64_t kChangeTimeStep = 2;

}  // namespace

bool directory_state(const std::string& host, DirectoryState& state) {
  struct stat info;
  if (host.empty() || ::stat(host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  state.device = static_cast<uint64_t>(info.st_dev);
  state.inode = static_cast<uint64_t>(info.st_ino);
  state.changed_seconds = static_cast<int64_t>(info.st_ctim.tv_sec);
  state.changed_nanoseconds = static_cast<uint32_t>(info.st_ctim.tv_nsec);
  return true;
}

bool directory_state_settled(const DirectoryState& state, int64_t now) {
  return state.changed_seconds + kChangeTimeStep < now;
}
