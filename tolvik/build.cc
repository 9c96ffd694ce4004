// The index build run of tolvik.
#include "tolvik/build.h"

#include <string>
#include <string_view>
#include <vector>

#include "common/host/console.h"
#include "common/host/system_log.h"
#include "common/host/text_file.h"
#include "common/long_name_index.h"
#include "common/text.h"
#include "tolvik/area_line.h"
#include "tolvik/index_area.h"
#include "tolvik/index_set.h"
#include "tolvik/messages.h"

namespace {

// Every message that ends a build with exit code 1 also goes to the system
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
  std::vector<IndexSetFile> files = {{&run.settings.main_index, &run.main_file},
                                     {&run.settings.path_index, &run.path_file},
                                     {&run.settings.desc_index, &run.desc_file}};
  if (!run.settings.long_index.empty()) {
    files.push_back({&run.settings.long_index, &run.long_file});
  }
  if (!run.settings.name_index.empty()) {
    files.push_back({&run.settings.name_index, &run.name_file});
  }
  return files;
}

// Second pass: every area line of the run's mode, in order.
void index_areas(TextReader& config, BuildRun& run) {
  std::string_view prefix = area_prefix(run.mode);
  std::string line;
  AreaLine area;
  while (config.read_piece(line, kMaxConfigLine)) {
    if (!prepare_config_line(line)) continue;
    if (std::string_view(line).substr(0, prefix.size()) != prefix) continue;
    if (parse_area_line(line, area)) index_area(run, area);
  }
}

// The name index is written once the main index is complete: it names the
// main index by the identity its file has from then on.
bool write_name_index(BuildRun& run) {
  if (!run.name_file.is_open()) return true;
  FileIdentity main;
  return run.main_file.flush() && run.main_file.identity(main) &&
         run.names.finish(run.name_file, main);
}

}  // namespace

int build_index_set(BuildRun& run) {
  TextReader config;
  if (!open_config(config)) return 1;
  read_settings(config, run);
  config.close();

  if (!open_config(config)) return 1;
  // The new set is written beside the old one, which stays whole until
  // every new file is complete; a missing directory is named before
  // anything is written.
  std::vector<IndexSetFile> files = set_files(run);
  if (const std::string* failed = create_index_set(files)) {
    show_abort(cannot_open_text(*failed));
    console_write(kPathHint);
    return 1;
  }
  if (run.long_file.is_open()) run.long_file.write(long_index_header());
  if (run.name_file.is_open()) {
    run.names.set_scratch_directory(directory_of(run.name_file.final_path()));
  }
  index_areas(config, run);
  config.close();
  if (!write_name_index(run) || !finish_long_index(run) || !close_index_set(files) || !put_index_set_in_place(files)) {
    discard_index_set(files);
    console_error(kWriteFailed);
    log_abort(kWriteFailed);
    return 1;
  }
  return 0;
}

int run_tolvik(const std::vector<std::string>& args) {
  console_write(banner_text());
  BuildRun run;
  std::string option = args.size() == 1 ? args[0] : std::string();
  text_upper(option);
  if (option == "-H") {
    run.mode = BuildMode::kHardDisk;
  } else if (option == "-C") {
    run.mode = BuildMode::kCd;
  } else {
    console_write(kUsageText);
    console_flush();
    return 0;
  }
  int code = build_index_set(run);
  console_flush();
  return code;
}
