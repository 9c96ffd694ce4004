// Opening the files of one index set under its lock: never a set halfway switched.
#include "varnek/requests/set_opening.h"

#include "common/host/path.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

// Tries for the set's shared lock and keeps the outcome in readable_; a failure is reported but
// does not end the run here, so the caller must check readable() before opening the set's files.
SetOpening::SetOpening(Run& run, const std::string& main_text)
    : lock_(main_text.empty() ? std::string() : host_path(main_text)) {
  // readable_ keeps its initial true, so having no set does not count as a failure.
  if (main_text.empty()) return;
  readable_ = lock_.take_for_reading(kCallLockWaitMilliseconds);
  if (readable_) return;
  show_error(run, format_text("\nErr: %d. Die Umstellung des Indexsatzes %s ist nicht "
                              "abgeschlossen !\n",
                              error_number(FileError::kSetSwitch), main_text.c_str()));
  // The log entry carries only the number; the console message above also names the set.
  write_log(run, LogCode::kFileErrorNumber, decimal_text(error_number(FileError::kSetSwitch)));
}
