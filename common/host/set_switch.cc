// An index set switched to its new files as a whole: the set's lock and its journal.
#include "common/host/set_switch.h"

#include <cerrno>
#include <ctime>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kJournalEnd[] = ".jnl";
// The first line of a journal; the pairs of names follow, each name ended
// by a NUL byte.
constexpr std::string_view kJournalHeader = "VKSJ1\n";
// Between two tries of a lock that another holds.
constexpr long kLockPollNanoseconds = 2'000'000;

long long now_milliseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void pause_between_tries() {
  struct timespec pause {0, kLockPollNanoseconds};
  ::nanosleep(&pause, nullptr);
}

// The directory part of a host path ("." when it has none).
std::string directory_part(const std::string& host) {
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// A host path as it is, made absolute against the working directory, so
// that a program started elsewhere finds the same files.
std::string absolute(const std::string& host) {
  if (!host.empty() && host.front() == '/') return host;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return host;
  std::string dir(buffer);
  if (dir.back() != '/') dir += '/';
  return dir + host;
}

// Whether an entry of that name is there (one that cannot be looked at
// counts as there).
bool entry_present(const std::string& host) {
  struct stat info;
  return ::lstat(host.c_str(), &info) == 0 || errno != ENOENT;
}

// Writes what the kernel holds of a file or directory to the disk.
bool sync_entry(const std::string& host, int flags) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | flags);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool from_trusted_writer(const struct stat& info) {
  return S_ISREG(info.st_mode) && (info.st_uid == ::geteuid() || info.st_uid == 0) &&
         info.st_size >= 0 && static_cast<std::size_t>(info.st_size) <= kMaxJournalBytes;
}

// The bytes of the journal; false when it is not one to be taken.
bool read_journal(int fd, std::string& bytes) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !from_trusted_writer(info)) return false;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The pairs of temporary and final name of a journal's bytes; false when
// they are not of the form a build writes.
bool parse_journal(std::string_view bytes,
                   std::vector<std::pair<std::string, std::string>>& pairs) {
  if (bytes.substr(0, kJournalHeader.size()) != kJournalHeader) return false;
  bytes.remove_prefix(kJournalHeader.size());
  if (bytes.empty() || bytes.back() != '\0') return false;
  std::vector<std::string> names;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string name(bytes.substr(0, end));
    if (name.empty() || name.front() != '/') return false;
    names.push_back(std::move(name));
    bytes.remove_prefix(end + 1);
  }
  if (names.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < names.size(); i += 2) {
    if (!is_temporary_of(names[i], names[i + 1])) return false;
    pairs.emplace_back(std::move(names[i]), std::move(names[i + 1]));
  }
  return true;
}

}  // namespace

std::string journal_path(const std::string& main_host) { return main_host + kJournalEnd; }

SetLock::SetLock(std::string main_host) : main_(std::move(main_host)) {
  if (main_.empty()) return;
  fd_ = ::open(directory_part(main_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

SetLock::~SetLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool SetLock::take(int operation, long long deadline) {
  if (fd_ < 0) return false;
  while (true) {
    if (::flock(fd_, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return false;
    if (now_milliseconds() >= deadline) return false;
    pause_between_tries();
  }
}

bool SetLock::take_exclusive(int wait_milliseconds) {
  return take(LOCK_EX, now_milliseconds() + wait_milliseconds);
}

bool SetLock::take_for_reading(int wait_milliseconds) {
  if (main_.empty()) return true;
  const std::string journal = journal_path(main_);
  if (fd_ < 0) return !entry_present(journal);
  const long long deadline = now_milliseconds() + wait_milliseconds;
  while (true) {
    if (!take(LOCK_SH, deadline)) return false;
    if (!entry_present(journal)) return true;
    // A switch that a stopped build left: completed alone, then the set
    // is looked at again under the shared lock.
    if (!take(LOCK_EX, deadline) || complete_journal(main_) == JournalCompletion::kFailed ||
        now_milliseconds() >= deadline) {
      release();
      return false;
    }
  }
}

void SetLock::release() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

JournalCompletion complete_journal(const std::string& main_host) {
  const std::string journal = journal_path(main_host);
  int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? JournalCompletion::kNone : JournalCompletion::kFailed;
  std::string bytes;
  bool read = read_journal(fd, bytes);
  ::close(fd);
  std::vector<std::pair<std::string, std::string>> pairs;
  if (!read || !parse_journal(bytes, pairs)) return JournalCompletion::kFailed;
  for (const auto& [temporary, final_name] : pairs) {
    // A temporary that is gone was put in place already.
    if (!entry_present(temporary)) continue;
    if (::rename(temporary.c_str(), final_name.c_str()) != 0) return JournalCompletion::kFailed;
  }
  if (::unlink(journal.c_str()) != 0 && errno != ENOENT) return JournalCompletion::kFailed;
  sync_entry(directory_part(journal), O_DIRECTORY);
  return JournalCompletion::kCompleted;
}

JournalCompletion complete_left_switch(const std::string& main_host, int wait_milliseconds) {
  // A journal that appears later is a running build's, which completes it.
  if (!entry_present(journal_path(main_host))) return JournalCompletion::kNone;
  SetLock lock(main_host);
  if (!lock.take_exclusive(wait_milliseconds)) return JournalCompletion::kFailed;
  return complete_journal(main_host);
}

SwitchOutcome switch_set(const std::string& main_host, const std::vector<ReplacementFile*>& files,
                         int wait_milliseconds) {
  SwitchOutcome outcome;
  std::string bytes(kJournalHeader);
  for (const ReplacementFile* file : files) {
    bytes += absolute(file->temporary_path());
    bytes += '\0';
    bytes += absolute(file->final_path());
    bytes += '\0';
  }
  const std::string journal_host = journal_path(main_host);
  ReplacementFile journal;
  if (!journal.create_host(journal_host) || !journal.file().write(bytes)) {
    outcome.result = SwitchResult::kJournalFailed;
    return outcome;
  }
  journal.close();
  if (!sync_entry(journal.temporary_path(), 0)) {
    outcome.result = SwitchResult::kJournalFailed;
    return outcome;
  }
  SetLock lock(main_host);
  if (!lock.take_exclusive(wait_milliseconds) ||
      complete_journal(main_host) == JournalCompletion::kFailed) {
    outcome.result = SwitchResult::kLocked;
    return outcome;
  }
  // A signal from here on leaves the temporaries: once the journal is in
  // place, it is what puts them in place.
  for (ReplacementFile* file : files) file->keep_at_signal();
  if (!journal.put_in_place()) {
    outcome.result = SwitchResult::kJournalFailed;
    return outcome;
  }
  sync_entry(directory_part(journal_host), O_DIRECTORY);
  for (ReplacementFile* file : files) file->keep_for_journal();
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->put_in_place()) {
      outcome.result = SwitchResult::kRenameFailed;
      outcome.failed = i;
      return outcome;
    }
  }
  // A journal that stays now names no temporary; the next program that
  // opens the set removes it.
  ::unlink(journal_host.c_str());
  return outcome;
}
