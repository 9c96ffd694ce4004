// Checks of files and directories that a later run will need.
#include "common/host/file_checks.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "common/host/files.h"
#include "common/host/path.h"

namespace {

// The host path of a directory text; the working directory for none. A
// trailing separator is dropped, so that a file of that name is seen.
std::string directory_path(std::string_view path_text) {
  std::string_view text = path_text;
  while (text.size() > 1 && (text.back() == '\\' || text.back() == '/')) text.remove_suffix(1);
  std::string host = host_path(text);
  return host.empty() ? std::string(".") : host;
}

}  // namespace

Access file_read_access(std::string_view path_text) {
  std::string host = host_path(path_text);
  struct stat info;
  if (host.empty() || ::stat(host.c_str(), &info) != 0) return Access::kMissing;
  if (S_ISDIR(info.st_mode)) return Access::kWrongKind;
  return can_open_for_reading(path_text) ? Access::kUsable : Access::kDenied;
}

Access file_write_access(std::string_view path_text) {
  std::string host = host_path(path_text);
  struct stat info;
  if (host.empty() || ::stat(host.c_str(), &info) != 0) return Access::kMissing;
  if (!S_ISREG(info.st_mode)) return Access::kWrongKind;
  return ::access(host.c_str(), W_OK) == 0 ? Access::kUsable : Access::kDenied;
}

Access directory_write_access(std::string_view path_text) {
  std::string host = directory_path(path_text);
  struct stat info;
  if (::stat(host.c_str(), &info) != 0) return Access::kMissing;
  if (!S_ISDIR(info.st_mode)) return Access::kWrongKind;
  // A new entry needs write and search permission on the directory.
  return ::access(host.c_str(), W_OK | X_OK) == 0 ? Access::kUsable : Access::kDenied;
}

bool is_directory(std::string_view path_text) {
  struct stat info;
  return ::stat(directory_path(path_text).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
