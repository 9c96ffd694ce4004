// Directory entries by name: names claimed exclusively, links, renames, removal, listing.
#include "common/host/entries.h"

#include <cerrno>
#include <cstdio>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/files.h"

namespace {

// Takes new names by letting one system call both test and create the entry, so no other process
// can slip in between a check and the creation. Only after a failure is the name looked up, to
// tell a taken name from a place where nothing can be made. The other functions act on host paths
// as given, and no state is kept between calls.
constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr std::size_t kLinkTargetMax = 4096;

// A failed creation is a taken name when an entry is there now; the error
// itself is not trusted for that (a link may fail with EEXIST or ELOOP).
Claim failed_claim(const std::string& at) {
  return entry_exists(at) ? Claim::kTaken : Claim::kFailed;
}

// Run as root, a directory of the user who owns the directory it stands
// in is one that root gave to that user: that user could replace it by
// its parent anyway, so it is no less safe than one of root's own.
bool given_by_root(const std::string& at, const struct stat& info) {
  if (::geteuid() != 0) return false;
  std::size_t slash = at.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : at.substr(0, slash);
  struct stat above;
  return ::stat(parent.c_str(), &above) == 0 && above.st_uid == info.st_uid;
}

}  // namespace

bool entry_exists(const std::string& at) {
  struct stat info;
  // lstat does not follow a final link, so a dangling one counts as present. Any lstat error reads
  // as absent, which failed_claim turns into kFailed.
  return ::lstat(at.c_str(), &info) == 0;
}

Claim claim_name_by_link(const std::string& at, const std::string& target) {
  if (at.empty()) return Claim::kFailed;
  if (::symlink(target.c_str(), at.c_str()) == 0) return Claim::kClaimed;
  return failed_claim(at);
}

Claim create_new_file(HostFile& file, const std::string& at) {
  // open_host closes whatever file held before, even when the claim then fails.
  if (file.open_host(at, OpenMode::kCreateExclusive)) return Claim::kClaimed;
  return at.empty() ? Claim::kFailed : failed_claim(at);
}

Claim make_private_directory(const std::string& at) {
  if (at.empty()) return Claim::kFailed;
  if (::mkdir(at.c_str(), kPrivateDirectoryMode) == 0) return Claim::kClaimed;
  return failed_claim(at);
}

bool read_link(const std::string& at, std::string& target) {
  target.assign(kLinkTargetMax, '\0');
  ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
  // readlink cuts a long target silently, so a full buffer counts as failure: 4095 bytes pass,
  // 4096 do not.
  if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
    target.clear();
    return false;
  }
  target.resize(static_cast<std::size_t>(length));
  return true;
}

bool is_plain_directory(const std::string& at) {
  struct stat info;
  return ::lstat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DirectoryStanding directory_standing(const std::string& at) {
  struct stat info;
  if (at.empty() || ::lstat(at.c_str(), &info) != 0) return DirectoryStanding::kMissing;
  if (S_ISLNK(info.st_mode)) return DirectoryStanding::kLink;
  if (!S_ISDIR(info.st_mode)) return DirectoryStanding::kNoDirectory;
  if (info.st_uid != ::geteuid() && !given_by_root(at, info)) {
    return DirectoryStanding::kOtherOwner;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return DirectoryStanding::kOpenToOthers;
  return DirectoryStanding::kOwn;
}

bool rename_entry(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool remove_entry(const std::string& at) { return ::unlink(at.c_str()) == 0; }

bool remove_empty_directory(const std::string& at) { return ::rmdir(at.c_str()) == 0; }

bool list_entry_names(const std::string& directory, std::vector<std::string>& names) {
  // Emptied first, so a failed open leaves no old names; the order is readdir's, unsorted.
  names.clear();
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return false;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return true;
}
