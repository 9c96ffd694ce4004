// This process and others: its number, and whether another one still runs.
#include "common/host/process.h"

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

int64_t current_process_id() { return static_cast<int64_t>(::getpid()); }

bool process_is_running(int64_t pid) {
  if (pid <= 0 || pid != static_cast<int64_t>(static_cast<pid_t>(pid))) return false;
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return true;
  return errno == EPERM;
}
