// A file written under a temporary name beside the one it replaces, renamed into place whole.
#include "common/host/replacement.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/path.h"

namespace {

constexpr char kTemporaryEnd[] = ".tmp";
// Characters of the final name kept in a temporary's name, so that the
// temporary's name stays within what a directory entry may hold.
constexpr std::size_t kMaxNameInTemporary = 64;

// Temporaries of this process, removed when a signal ends it. Fixed
// storage, so that the handler only reads memory and calls unlink.
constexpr int kMaxPending = 16;
constexpr std::size_t kMaxPendingPath = 4096;
char pending_paths[kMaxPending][kMaxPendingPath];
volatile std::sig_atomic_t pending_used[kMaxPending];

extern "C" void remove_pending_and_end(int signal_number) {
  for (int slot = 0; slot < kMaxPending; ++slot) {
    if (pending_used[slot]) ::unlink(pending_paths[slot]);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void watch_end_signals() {
  static bool done = false;
  if (done) return;
  done = true;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal that is ignored (nohup) stays ignored.
    if (::sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_pending_and_end;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }
}

int enter_pending(const std::string& path) {
  if (path.size() >= kMaxPendingPath) return -1;
  for (int slot = 0; slot < kMaxPending; ++slot) {
    if (pending_used[slot]) continue;
    std::memcpy(pending_paths[slot], path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    pending_used[slot] = 1;
    return slot;
  }
  return -1;
}

void leave_pending(int& slot) {
  if (slot >= 0) pending_used[slot] = 0;
  slot = -1;
}

// The directory part of a host path ("" for the working directory) and the
// name after it.
void split_host_path(const std::string& host, std::string& dir, std::string& name) {
  std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    name = host;
  } else {
    dir = host.substr(0, slash + 1);
    name = host.substr(slash + 1);
  }
}

// ".NAME." : how the temporaries of one final name begin.
std::string temporary_prefix(const std::string& name) {
  return "." + name.substr(0, kMaxNameInTemporary) + ".";
}

// The process id in a temporary's name after its prefix ("<pid>-<n>" and
// the end), or 0 when the rest is not of that form.
pid_t owner_of(std::string_view rest, std::string_view end = kTemporaryEnd) {
  if (rest.size() <= end.size() || rest.substr(rest.size() - end.size()) != end) return 0;
  rest.remove_suffix(end.size());
  std::size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos) return 0;
  long long pid = 0;
  for (char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 1000000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  for (char c : rest.substr(dash + 1)) {
    if (c < '0' || c > '9') return 0;
  }
  return static_cast<pid_t>(pid);
}

// Removes the entries of a directory ("" for the working directory) that
// begin with prefix, go on "<pid>-<n>" and end with end, of processes that
// no longer run.
void remove_stale_entries(const std::string& dir, const std::string& prefix,
                          std::string_view end) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return;
  while (const struct dirent* entry = ::readdir(handle)) {
    std::string_view candidate(entry->d_name);
    if (candidate.substr(0, prefix.size()) != prefix) continue;
    pid_t owner = owner_of(candidate.substr(prefix.size()), end);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
    ::unlink((dir + std::string(candidate)).c_str());
  }
  ::closedir(handle);
}

// Removes the temporaries of a final name whose processes no longer run.
void remove_stale_temporaries(const std::string& dir, const std::string& name) {
  remove_stale_entries(dir, temporary_prefix(name), kTemporaryEnd);
}

// Whether the final name may be replaced: free, or a regular file, whose
// permissions the new file takes over (mode 0 when free).
bool replaceable(const std::string& host, mode_t& mode) {
  mode = 0;
  struct stat info;
  if (::stat(host.c_str(), &info) != 0) return errno == ENOENT;
  mode = info.st_mode & 07777;
  return S_ISREG(info.st_mode);
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

bool ReplacementFile::create(std::string_view final_text) {
  return create_host(host_path(final_text));
}

bool ReplacementFile::create_host(const std::string& final_host) {
  discard();
  kept_ = false;
  final_ = final_host;
  mode_t mode = 0;
  if (final_.empty() || final_.back() == '/' || !replaceable(final_, mode)) return false;
  std::string dir, name;
  split_host_path(final_, dir, name);
  remove_stale_temporaries(dir, name);
  watch_end_signals();
  const std::string stem = dir + temporary_prefix(name) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate = stem + std::to_string(attempt) + kTemporaryEnd;
    if (file_.open_host(candidate, OpenMode::kCreateExclusive)) {
      temporary_ = candidate;
      slot_ = enter_pending(temporary_);
      if (mode != 0) ::chmod(temporary_.c_str(), mode);
      return true;
    }
    // Only a name that is taken is worth another try.
    struct stat info;
    if (::lstat(candidate.c_str(), &info) != 0) return false;
  }
  return false;
}

bool ReplacementFile::put_in_place() {
  if (temporary_.empty()) return false;
  file_.close();
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
    discard();
    return false;
  }
  kept_ = false;
  leave_pending(slot_);
  temporary_.clear();
  return true;
}

void ReplacementFile::discard() {
  file_.close();
  if (!temporary_.empty() && !kept_) ::unlink(temporary_.c_str());
  leave_pending(slot_);
  temporary_.clear();
}

void ReplacementFile::keep_at_signal() { leave_pending(slot_); }

bool is_temporary_of(const std::string& temporary_host, const std::string& final_host) {
  std::string final_dir, final_name, dir, name;
  split_host_path(final_host, final_dir, final_name);
  split_host_path(temporary_host, dir, name);
  if (final_name.empty() || dir != final_dir) return false;
  const std::string prefix = temporary_prefix(final_name);
  return name.compare(0, prefix.size(), prefix) == 0 &&
         owner_of(std::string_view(name).substr(prefix.size())) > 0;
}

void remove_stale_scratch_files(const std::string& directory) {
  if (directory.empty()) return;
  remove_stale_entries(directory.back() == '/' ? directory : directory + "/", kScratchPrefix, {});
}
