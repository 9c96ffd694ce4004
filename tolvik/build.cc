// The index build run of tolvik.
#include "tolvik/build.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/host/console.h"
#include "common/host/path.h"
#include "common/host/set_switch.h"
#include "common/host/system_log.h"
#include "common/host/text_file.h"
#include "common/long_name_index.h"
#include "common/text.h"
#include "tolvik/area_line.h"
#include "tolvik/file_lists.h"
#include "tolvik/index_area.h"
#include "tolvik/record_writing.h"
#include "tolvik/index_set.h"
#include "tolvik/messages.h"

namespace {

// Every message that ends a build with TolvikExit::kFailed also goes to the system
// log, so that a build run from a timer leaves its cause behind.
void log_abort(std::string_view text) { system_log_error("tolvik", text); }

void show_abort(std::string_view text) {
  console_write(text);
  log_abort(text);
}

bool open_config(TextReader& config) {
  if (config.open(kConfigName)) return true;
  show_abort(cannot_open_text(kConfigName));
  return false;
}

// First pass: the settings of the run's mode.
void read_settings(TextReader& config, BuildRun& run) {
  std::string line;
  while (config.read_piece(line, kMaxConfigLine)) {
    if (prepare_config_line(line)) {
      take_setting_line(line, run.mode, run.settings);
    }
  }
}

// The files of the run's set in the order they are created: main, path and
// description index, and the long-name and name index when their keys are
// set.
std::vector<IndexSetFile> set_files(BuildRun& run) {
  std::vector<IndexSetFile> files = {{&run.settings.paths.main_index, &run.main_file},
                                     {&run.settings.paths.path_index, &run.path_file},
                                     {&run.settings.paths.desc_index, &run.desc_file}};
  if (!run.settings.paths.long_index.empty()) {
    files.push_back({&run.settings.paths.long_index, &run.long_file});
  }
  if (!run.settings.paths.name_index.empty()) {
    files.push_back({&run.settings.paths.name_index, &run.name_file});
  }
  return files;
}

// Second pass: every area line of the run's mode, in order.
void index_areas(TextReader& config, BuildRun& run) {
  std::string_view prefix = area_prefix(run.mode);
  std::string line;
  AreaLine area;
  int32_t line_no = 0;
  while (config.read_piece(line, kMaxConfigLine)) {
    ++line_no;
    std::string as_written = line;
    if (!prepare_config_line(line)) continue;
    if (std::string_view(line).substr(0, prefix.size()) != prefix) continue;
    ++run.area_count;
    text_ltrim(as_written);
    text_rtrim(as_written);
    run.findings.begin_area(line_no);
    if (parse_area_line(line, area)) {
      area.config_line_no = line_no;
      area.config_line = as_written;
      index_area(run, area);
    } else {
      run.findings.add(area_finding_text(line_no, kNoListFileNamed, as_written));
    }
    run.findings.end_area();
  }
}

// The name index is written once the main index is complete: it names the
// main index by the identity its file has from then on. Returns the path
// text of the file that could not be written, or nullptr.
const std::string* write_name_index(BuildRun& run) {
  if (!run.name_file.is_open()) return nullptr;
  FileIdentity main;
  if (!run.main_file.flush() || !run.main_file.identity(main)) {
    return &run.settings.paths.main_index;
  }
  // The spellings name the path index the same way.
  FileIdentity paths;
  if (!run.path_file.flush() || !run.path_file.identity(paths)) {
    return &run.settings.paths.path_index;
  }
  if (!run.names.finish(run.name_file, main, run.spellings.table_size(),
                        [&](BlockWriter& out) { return run.spellings.write_table(out, paths); })) {
    return &run.settings.paths.name_index;
  }
  return nullptr;
}

void report_write_failure(std::string_view name) {
  std::string text = write_failed_text(name);
  console_error(text);
  log_abort(text);
}

// A switch of the set that a stopped build left is completed before
// anything of the new set is made: the temporaries it names are the set.
bool complete_stopped_switch(const BuildRun& run) {
  if (run.settings.paths.main_index.empty()) return true;
  const std::string main_host = host_path(run.settings.paths.main_index);
  if (complete_left_switch(main_host, kBuildLockWaitMilliseconds) != JournalCompletion::kFailed) {
    return true;
  }
  show_abort(unfinished_switch_text(journal_path(main_host)));
  return false;
}

// Puts the complete new set in place; false after its message.
bool finish_index_set(BuildRun& run, const std::vector<IndexSetFile>& files) {
  const std::string* failed = write_name_index(run);
  if (failed == nullptr && !finish_long_index(run)) failed = &run.settings.paths.long_index;
  if (failed == nullptr) failed = close_index_set(files);
  if (failed != nullptr) {
    discard_index_set(files);
    report_write_failure(*failed);
    return false;
  }
  SetPlacement placement = put_index_set_in_place(files);
  if (placement.result == SetPlacement::Result::kDone) return true;
  discard_index_set(files);
  if (placement.result == SetPlacement::Result::kLocked) {
    show_abort(locked_set_text(run.settings.paths.main_index));
  } else {
    report_write_failure(placement.failed);
  }
  return false;
}

}  // namespace

TolvikExit build_index_set(BuildRun& run) {
  TextReader config;
  if (!open_config(config)) return TolvikExit::kFailed;
  read_settings(config, run);
  config.close();

  if (!open_config(config)) return TolvikExit::kFailed;
  // The new set is written beside the old one, which stays whole until
  // every new file is complete; a missing directory is named before
  // anything is written.
  if (!complete_stopped_switch(run)) return TolvikExit::kFailed;
  std::vector<IndexSetFile> files = set_files(run);
  if (const std::string* failed = create_index_set(files)) {
    show_abort(cannot_open_text(*failed));
    console_write(kPathHint);
    return TolvikExit::kFailed;
  }
  if (run.long_file.is_open()) run.long_file.write(long_index_header());
  if (run.name_file.is_open()) {
    run.names.set_scratch_directory(directory_of(run.name_file.final_path()));
    run.spellings.set_scratch_directory(directory_of(run.name_file.final_path()));
  }
  index_areas(config, run);
  config.close();
  if (!finish_index_set(run, files)) return TolvikExit::kFailed;
  console_error(build_summary_text(run.area_count, run.counters.file_count,
                                   run.findings.total()));
  return TolvikExit::kDone;
}

int run_tolvik(const std::vector<std::string>& args) {
  console_write(banner_text());
  BuildRun run;
  std::string option = args.size() == 1 ? args[0] : std::string();
  text_upper(option);
  if (option == "-H") {
    run.mode = IndexSet::kHardDisk;
  } else if (option == "-C") {
    run.mode = IndexSet::kCd;
  } else if (option == "-L") {
    TolvikExit code = write_file_lists(run);
    console_flush();
    return exit_status(code);
  } else {
    console_write(kUsageText);
    console_flush();
    return exit_status(TolvikExit::kDone);
  }
  TolvikExit code = build_index_set(run);
  console_flush();
  return exit_status(code);
}
