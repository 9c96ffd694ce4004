// The fatal exit, file error reports, the memory error and the bell.
#include "varnek/run/fatal.h"

#include <new>

#include "common/host/commands.h"
#include "common/host/console.h"
#include "common/host/files.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/run/error_report.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

// Bytes held back so that the memory error can still be written.
constexpr std::size_t kMemoryReserve = 256 * 1024;

// What the handler of failed allocations needs. An allocation failure has
// no caller to hand the run to, so these are the process's own: one run,
// one list growing at a time.
struct MemoryWatch {
  Run* run = nullptr;
  std::string_view growing;
  char* reserve = nullptr;
};

MemoryWatch& memory_watch() {
  static MemoryWatch watch;
  return watch;
}

void on_memory_exhausted() {
  MemoryWatch& watch = memory_watch();
  delete[] watch.reserve;
  watch.reserve = nullptr;
  // A failure while the error is reported throws instead of coming back here.
  std::set_new_handler(nullptr);
  std::string_view tag = watch.growing.empty() ? kAnyMemoryTag : watch.growing;
  memory_error(*watch.run, tag);
}

}  // namespace

void catch_memory_exhaustion(Run& run) {
  MemoryWatch& watch = memory_watch();
  watch.run = &run;
  if (watch.reserve == nullptr) watch.reserve = new char[kMemoryReserve];
  std::set_new_handler(on_memory_exhausted);
}

GrowingList::GrowingList(std::string_view tag) : previous_(memory_watch().growing) {
  memory_watch().growing = tag;
}

GrowingList::~GrowingList() { memory_watch().growing = previous_; }

void fatal_exit(Run& run) {
  const std::string kAbortText = varnek_untagged_version_text(" Gamma Fehlerhaft beendet");
  write_log(run, LogCode::kAborted, kAbortText);
  report_held_back_file_errors(run);
  log_fatal_abort(run, kAbortText);
  int closed = close_all_files();
  // What an upper room left half done (an unfinished packet) is undone.
  if (run.fatal_cleanup != nullptr) run.fatal_cleanup(run);
  console_write(format_text("Anzahl der geschlossenen Files = %d\n", closed));
  end_process(exit_status(ExitCode::kFatal));
}

void report_file_error(Run& run, FileError error, std::string_view name,
                       std::string_view log_text) {
  const int number = error_number(error);
  show_error(run, format_text("\nErr: %d. Ich kann die Datei %s nicht oeffnen !?!\n",
                              number, std::string(up_to_nul(name)).c_str()));
  std::string text =
      log_text.empty() ? format_text("%2d", number) : std::string(log_text);
  write_log(run, LogCode::kFileErrorNumber, text);
}

void fatal_file_error(Run& run, FileError error, std::string_view name,
                      std::string_view log_text) {
  report_file_error(run, error, name, log_text);
  fatal_exit(run);
}

void report_missing_file(Run& run, std::string_view path) {
  show_file_error(run, format_text("\nErr:     File %s nicht vorhanden !\n",
                              std::string(up_to_nul(path)).c_str()));
  write_log(run, LogCode::kMissing, path);
}

void memory_error(Run& run, std::string_view tag) {
  console_write("\n\nSpeicherfehler !");
  write_log(run, LogCode::kMemoryError, tag);
  fatal_exit(run);
}

void ring_bell(Run& run) {
  if (!run.settings.musik) return;
  console_write("\x07");
  console_write("\x07");
}
