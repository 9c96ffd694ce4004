// Staging of CD files: checked copies into a directory of this call's own below TEMPDIR.
#include "varnek/requests/staging.h"

#include <vector>

#include "common/host/commands.h"
#include "common/host/entries.h"
#include "common/host/path.h"
#include "common/host/process.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"

namespace {

constexpr char kDistrustedTaskDir[] = "\nErr:     Verzeichnis %s %s, nicht benutzt !\n";

// Digits only, at most 18 of them (no overflow); 0 for anything else.
int64_t read_number(std::string_view digits) {
  constexpr std::size_t kMaxDigits = 18;
  if (digits.empty() || digits.size() > kMaxDigits) return 0;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string staging_name(int64_t pid, int attempt) {
  std::string name = std::to_string(pid);
  return attempt == 0 ? name : name + "." + std::to_string(attempt);
}

// Empty directories that calls no longer running left below the task's
// staging directory; the mailer has sent and deleted what was in them.
void remove_empty_staging_dirs(const std::string& task_dir) {
  std::vector<std::string> names;
  if (!list_entry_names(task_dir, names)) return;
  for (const std::string& name : names) {
    int64_t owner = staging_owner(name);
    if (owner == 0 || owner == current_process_id() || process_is_running(owner)) continue;
    std::string at = task_dir + "/" + name;
    if (is_plain_directory(at)) remove_empty_directory(at);
  }
}


// The task's staging directory is used only when it is ours: made by a
// run of ours, or a directory itself that only we may write into. Anything
// else (a link, another user's directory, one that others may write into)
// could be swapped under the mailer's feet; it is named once per call and
// nothing below it is touched. A missing one holds nothing to swap: the
// call's directory cannot be made in it, and the copy fails.
bool task_dir_is_ours(Run& run, const std::string& task_dir) {
  if (run.staging_refused) return false;
  const char* reason = distrust_reason(directory_standing(task_dir));
  if (reason == nullptr) return true;
  run.staging_refused = true;
  const std::string shown(up_to_nul(run.settings.tempdir));
  show_error(run, format_text(kDistrustedTaskDir, shown.c_str(), reason));
  return false;
}

// Makes a new directory of this call's own below the task's staging
// directory and keeps its path text in the run; false when none can be made
// (its path text is then the one tried).
bool make_staging_dir(Run& run, std::string& text) {
  const std::string task_dir = host_path(run.settings.tempdir);
  if (!task_dir.empty() && !task_dir_is_ours(run, task_dir)) {
    text = run.settings.tempdir + "\\" + staging_name(current_process_id(), 0);
    return false;
  }
  if (run.staging_dir.empty()) remove_empty_staging_dirs(task_dir);
  int64_t pid = current_process_id();
  for (int attempt = 0;; ++attempt) {
    std::string name = staging_name(pid, attempt);
    text = run.settings.tempdir + "\\" + name;
    if (task_dir.empty()) return false;
    switch (make_private_directory(task_dir + "/" + name)) {
      case Claim::kClaimed:
        run.staging_dir = text;
        return true;
      case Claim::kFailed:
        return false;
      case Claim::kTaken:
        break;
    }
  }
}

}  // namespace

int64_t staging_owner(std::string_view directory_name) {
  std::size_t dot = directory_name.find('.');
  if (dot != std::string_view::npos && read_number(directory_name.substr(dot + 1)) == 0) {
    return 0;
  }
  return read_number(directory_name.substr(0, dot));
}

bool stage_cd_file(Run& run, std::string_view full_name, std::string_view name,
                   std::string& staged) {
  std::string dir = run.staging_dir;
  bool made = !dir.empty();
  // A second file of the same name in one call gets a directory of its own.
  if (made && entry_exists(host_path(dir) + "/" + std::string(name))) made = false;
  made = made || make_staging_dir(run, dir);
  staged = dir + "\\" + std::string(name);
  if (!made) {
    report_missing_file(run, staged);
    return false;
  }
  std::string dir_host = host_path(dir);
  if (copy_file_exclusive(full_name, dir_host + "/" + std::string(name))) return true;
  // Nothing half copied stays, and the mailer is not given the name.
  remove_empty_directory(dir_host);
  if (dir == run.staging_dir) run.staging_dir.clear();
  report_missing_file(run, staged);
  return false;
}
