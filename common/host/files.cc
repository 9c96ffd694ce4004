// Raw file access on descriptors, with the process-wide record of open files.
#include "common/host/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "common/host/clock.h"
#include "common/host/path.h"

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr mode_t kScratchFileMode = 0600;
int scratch_count = 0;  // names of the scratch files made without O_TMPFILE

// Every HostFile that holds a descriptor, so that close_all_files can reach
// it. The record holds the objects, not bare descriptors, so that a file
// closed here is not closed a second time by its owner (the number might
// belong to another file by then). Never destroyed, so that a file closed
// during the program's exit still finds it.
std::vector<HostFile*>& open_files() {
  static auto* files = new std::vector<HostFile*>;
  return *files;
}

void enter_file(HostFile* file) { open_files().push_back(file); }

void remove_file(HostFile* file) {
  std::vector<HostFile*>& files = open_files();
  files.erase(std::remove(files.begin(), files.end(), file), files.end());
}

void replace_file(HostFile* from, HostFile* to) {
  std::vector<HostFile*>& files = open_files();
  std::replace(files.begin(), files.end(), from, to);
}

// A write beyond RLIMIT_FSIZE must fail with EFBIG like a full disk, not
// end the process through SIGXFSZ.
void ignore_file_size_signal() {
  static bool done = false;
  if (done) return;
  std::signal(SIGXFSZ, SIG_IGN);
  done = true;
}

int open_flags(OpenMode mode) {
  switch (mode) {
    case OpenMode::kRead:
      return O_RDONLY;
    case OpenMode::kCreate:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case OpenMode::kCreateExclusive:
      return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    case OpenMode::kAppend:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

}  // namespace

HostFile::~HostFile() { close(); }

HostFile::HostFile(HostFile&& other) noexcept
    : fd_(other.fd_),
      read_size_(other.read_size_),
      held_(std::move(other.held_)),
      hold_limit_(other.hold_limit_),
      held_second_(other.held_second_),
      ahead_from_(other.ahead_from_),
      ahead_end_(other.ahead_end_),
      counted_(other.counted_) {
  if (fd_ >= 0) replace_file(&other, this);
  other.fd_ = -1;
  other.held_.clear();
  other.hold_limit_ = 0;
  other.ahead_end_ = 0;
}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this == &other) return *this;
  close();
  fd_ = other.fd_;
  read_size_ = other.read_size_;
  held_ = std::move(other.held_);
  hold_limit_ = other.hold_limit_;
  held_second_ = other.held_second_;
  counted_ = other.counted_;
  ahead_from_ = other.ahead_from_;
  ahead_end_ = other.ahead_end_;
  if (fd_ >= 0) replace_file(&other, this);
  other.fd_ = -1;
  other.held_.clear();
  other.hold_limit_ = 0;
  other.ahead_end_ = 0;
  return *this;
}

// The file of a text is mostly there under the name written, in
// directories resolved before: it is opened under that name at once, and
// only when no entry has it is the name resolved and opened (created)
// the way host_path gives it. An existing file opens without O_CREAT just
// the same, and host_path names an entry that exists as written.
bool HostFile::open(std::string_view path_text, OpenMode mode) {
  close();
  std::string as_written;
  if (mode != OpenMode::kCreateExclusive) {
    as_written = host_path_as_written(path_text);
    if (!as_written.empty()) {
      switch (open_descriptor(AT_FDCWD, as_written, mode, open_flags(mode) & ~O_CREAT)) {
        case Opened::kYes:
          return true;
        case Opened::kFailed:
          return false;
        case Opened::kNoEntry:
          break;
      }
    }
  }
  std::string host =
      as_written.empty() ? host_path(path_text) : host_path_other_case(path_text);
  // A file to read that has no other name than the one just tried is missing.
  if (mode == OpenMode::kRead && host == as_written) return false;
  return open_host(host, mode);
}

bool HostFile::open_regular(std::string_view path_text, OpenMode mode) {
  regular_output_ = true;
  bool opened = open(path_text, mode);
  regular_output_ = false;
  return opened;
}

bool HostFile::open_host(const std::string& host, OpenMode mode) {
  close();
  if (host.empty()) return false;
  return open_descriptor(AT_FDCWD, host, mode, open_flags(mode)) == Opened::kYes;
}

bool HostFile::open_in(const HostDirectory& directory, const std::string& name, OpenMode mode) {
  close();
  // An entry's name: a path with a separator would reach past the directory.
  if (directory.fd_ < 0 || name.empty() || name.find('/') != std::string::npos) return false;
  return open_descriptor(directory.fd_, name, mode, open_flags(mode)) == Opened::kYes;
}

HostFile::Opened HostFile::open_descriptor(int directory, const std::string& host, OpenMode mode,
                                           int flags) {
  ignore_file_size_signal();
  // A file to read, or an output that must be a file, is opened without
  // waiting, so that a FIFO without a writer (or a reader) does not hold
  // the run at the open. A new file made exclusively is always a regular one.
  const bool regular_only =
      mode == OpenMode::kRead || (regular_output_ && mode != OpenMode::kCreateExclusive);
  if (regular_only) flags |= O_NONBLOCK;
  int fd;
  do {
    fd = ::openat(directory, host.c_str(), flags | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO that nobody reads (ENXIO) and a directory (EISDIR) refuse a writer.
    not_regular_ = errno == ENXIO || errno == EISDIR;
    return errno == ENOENT ? Opened::kNoEntry : Opened::kFailed;
  }
  // Only a regular file is read: a directory opens on POSIX, a FIFO or a
  // device would block or never end (/dev/zero). The system treats each as
  // a file that cannot be opened. A file opened for reading keeps the size
  // it had then. O_NONBLOCK stays set: a regular file's reads never wait,
  // so it changes nothing for them and costs no further call per file.
  // An output that must be a file refuses them too: written, each would
  // block, fill nothing that is read later, or lose the text. Such a file
  // then waits on its writes again.
  read_size_ = -1;
  if (regular_only) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      not_regular_ = true;
      return Opened::kFailed;
    }
    if (mode == OpenMode::kRead) read_size_ = static_cast<int64_t>(info.st_size);
    if (mode != OpenMode::kRead && ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
      ::close(fd);
      return Opened::kFailed;
    }
  }
  fd_ = fd;
  enter_file(this);
  return Opened::kYes;
}

void HostFile::close() {
  not_regular_ = false;
  // What is held goes out first; one who must know that it did flushes it.
  flush_held();
  hold_limit_ = 0;
  std::string().swap(held_);
  ahead_from_ = 0;
  ahead_end_ = 0;
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  remove_file(this);
}

bool HostFile::write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (hold_limit_ > 0) {
    const int64_t now = epoch_seconds();
    if (!held_.empty() && now != held_second_ && !flush_held()) return false;
    if (held_.empty()) held_second_ = now;
    held_.append(bytes);
    return held_.size() < hold_limit_ || flush_held();
  }
  return write_now(bytes);
}

bool HostFile::hold_writes(std::size_t limit) {
  bool written = limit > 0 || flush_held();
  hold_limit_ = limit;
  return written;
}

bool HostFile::flush_held() {
  if (held_.empty()) return true;
  bool written = write_now(held_);
  held_.clear();
  // The room of a block is kept while writes are held; that of a last one is not.
  if (hold_limit_ == 0) std::string().swap(held_);
  return written;
}

bool HostFile::write_now(std::string_view bytes) {
  if (fd_ < 0) return false;
  const char* at = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, at, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;  // ENOSPC, EFBIG, EIO and the like
    }
    if (written == 0) return false;
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

long HostFile::read(char* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  if (ahead_end_ > 0) ask_ahead();
  ssize_t got;
  do {
    got = ::read(fd_, buffer, n);
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

long HostFile::read_at(int64_t offset, char* buffer, std::size_t n) {
  if (fd_ < 0 || offset < 0) return -1;
  // What was asked for ahead is asked for before a read can wait.
  if (ahead_end_ > 0) ask_ahead();
  ssize_t got;
  do {
    got = ::pread(fd_, buffer, n, static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  return static_cast<long>(got);
}

bool HostFile::cached_at(int64_t offset) {
  if (fd_ < 0 || offset < 0) return true;
  char byte = 0;
  struct iovec one = {&byte, 1};
  ssize_t got;
  do {
    got = ::preadv2(fd_, &one, 1, static_cast<off_t>(offset), RWF_NOWAIT);
  } while (got < 0 && errno == EINTR);
  return got >= 0 || errno != EAGAIN;
}

void HostFile::will_need(int64_t offset, std::size_t n) {
  if (fd_ < 0 || offset < 0 || n == 0) return;
  const int64_t page = static_cast<int64_t>(kReadPageBytes);
  const int64_t end = offset + static_cast<int64_t>(n);
  // A range that begins in the last page asked for or the page after it
  // joins it: the same pages in one request to the system.
  if (ahead_end_ > 0 && offset >= ahead_from_ && offset / page <= (ahead_end_ - 1) / page + 1) {
    ahead_end_ = std::max(ahead_end_, end);
    return;
  }
  ask_ahead();
  ahead_from_ = offset;
  ahead_end_ = end;
}

void HostFile::ask_ahead() {
  if (ahead_end_ > 0 && fd_ >= 0) {
    ::posix_fadvise(fd_, static_cast<off_t>(ahead_from_),
                    static_cast<off_t>(ahead_end_ - ahead_from_), POSIX_FADV_WILLNEED);
  }
  ahead_from_ = 0;
  ahead_end_ = 0;
}

void HostFile::reads_scattered() {
  if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

int64_t HostFile::size() const {
  if (fd_ < 0) return -1;
  if (read_size_ >= 0) return read_size_;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

bool HostFile::change_owner(uint32_t user, uint32_t group) const {
  return fd_ >= 0 && ::fchown(fd_, static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

bool HostFile::identity(FileIdentity& out) const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return false;
  out.device = static_cast<uint64_t>(info.st_dev);
  out.inode = static_cast<uint64_t>(info.st_ino);
  out.size = static_cast<int64_t>(info.st_size);
  out.modified_seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
  out.modified_nanoseconds = static_cast<int64_t>(info.st_mtim.tv_nsec);
  return true;
}

bool HostFile::open_scratch(const std::string& directory) {
  close();
  if (directory.empty()) return false;
  ignore_file_size_signal();
  int fd;
  do {
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kScratchFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A file system without unnamed files: a new name, removed at once.
    std::string name = directory + (directory.back() == '/' ? "" : "/") + kScratchPrefix +
                       std::to_string(::getpid()) + "-" + std::to_string(++scratch_count);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                kScratchFileMode);
    if (fd < 0) return false;
    ::unlink(name.c_str());
  }
  read_size_ = -1;
  fd_ = fd;
  enter_file(this);
  return true;
}

int64_t HostFile::modified_time() const {
  struct stat info;
  if (fd_ < 0 || ::fstat(fd_, &info) != 0) return -1;
  return static_cast<int64_t>(info.st_mtime);
}

HostDirectory::~HostDirectory() { close(); }

HostDirectory& HostDirectory::operator=(HostDirectory&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

bool HostDirectory::open_host(const std::string& host) {
  close();
  if (host.empty()) return false;
  // Held only to open its entries by name: no read of it, no file of it.
  int fd;
  do {
    fd = ::open(host.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  fd_ = fd;
  return fd_ >= 0;
}

void HostDirectory::close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

int close_all_files() {
  // Taken out first, so that each close() finds its file gone from the record.
  std::vector<HostFile*> files;
  files.swap(open_files());
  int counted = 0;
  for (HostFile* file : files) {
    if (file->counted()) ++counted;
    file->close();
  }
  return counted;
}

int open_file_count() { return static_cast<int>(open_files().size()); }

bool can_open_for_reading(std::string_view path_text) {
  HostFile file;
  return file.open(path_text, OpenMode::kRead);
}
