// Binary file copies and program starts by argument vector, never through a shell.
#include "common/host/commands.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/host/path.h"

extern char** environ;

namespace {

constexpr std::size_t kCopyBlock = 64 * 1024;
constexpr int kSignalStatusBase = 128;  // status of a child ended by a signal, as shells show it

bool copy_contents(HostFile& from, HostFile& to) {
  std::string block(kCopyBlock, '\0');
  for (;;) {
    long got = from.read(block.data(), block.size());
    if (got < 0) return false;
    if (got == 0) return true;
    if (!to.write(std::string_view(block.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
  }
}

// Waits for the child; its exit status, or the signal that ended it above
// kSignalStatusBase.
int wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalStatusBase + WTERMSIG(status);
  return -1;
}

// The start-up settings of a child: standard input from /dev/null, and
// SIGXFSZ back to its default (the host layer ignores it for itself, and an
// ignored signal would be inherited).
class StartSettings {
 public:
  StartSettings() {
    ready_ = posix_spawn_file_actions_init(&actions_) == 0;
    if (!ready_) return;
    if (posix_spawnattr_init(&attributes_) != 0) {
      posix_spawn_file_actions_destroy(&actions_);
      ready_ = false;
      return;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    configured_ = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO,
                                                   "/dev/null", O_RDONLY, 0) == 0 &&
                  posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0 &&
                  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF) == 0;
  }
  ~StartSettings() {
    if (!ready_) return;
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  StartSettings(const StartSettings&) = delete;
  StartSettings& operator=(const StartSettings&) = delete;

  bool usable() const { return ready_ && configured_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool ready_ = false;
  bool configured_ = false;
};

}  // namespace

bool copy_file_exclusive(std::string_view from_text, const std::string& to_host) {
  HostFile from;
  if (!from.open(from_text, OpenMode::kRead)) return false;
  HostFile to;
  if (!to.open_host(to_host, OpenMode::kCreateExclusive)) return false;
  if (copy_contents(from, to)) return true;
  to.close();
  ::unlink(to_host.c_str());
  return false;
}

int run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::string program = host_path(argv[0]);
  if (program.empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  // The child's output must follow what this program wrote so far.
  console_flush();
  StartSettings settings;
  if (!settings.usable()) return -1;
  pid_t child = 0;
  int failed = posix_spawn(&child, program.c_str(), settings.actions(),
                           settings.attributes(), args.data(), environ);
  if (failed != 0) return -1;
  return wait_for(child);
}

void end_process(int code) {
  console_flush();
  std::exit(code);
}
