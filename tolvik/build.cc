// The index build run of tolvik.
#include "tolvik/build.h"

#include <string_view>

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/host/system_log.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "tolvik/area_line.h"
#include "tolvik/index_area.h"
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

// Creates each index file once and closes it again, so that a missing
// directory is named before anything is written.
bool test_create_index_files(const TolvikSettings& settings) {
  for (const std::string* path :
       {&settings.main_index, &settings.path_index, &settings.desc_index}) {
    HostFile file;
    if (!file.open(*path, OpenMode::kCreate)) {
      show_abort(cannot_open_text(*path));
      console_write(kPathHint);
      return false;
    }
    file.close();
  }
  return true;
}

bool create_index_files(BuildRun& run) {
  return run.path_file.create(run.settings.path_index) &&
         run.main_file.create(run.settings.main_index) &&
         run.desc_file.create(run.settings.desc_index);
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

bool close_index_files(BuildRun& run) {
  bool path_ok = run.path_file.close();
  bool main_ok = run.main_file.close();
  bool desc_ok = run.desc_file.close();
  return path_ok && main_ok && desc_ok;
}

}  // namespace

int build_index_set(BuildRun& run) {
  TextReader config;
  if (!open_config(config)) return 1;
  read_settings(config, run);
  config.close();

  if (!open_config(config)) return 1;
  if (!test_create_index_files(run.settings)) return 1;
  if (!create_index_files(run)) {
    console_error(kCreateFailed);
    log_abort(kCreateFailed);
    return 1;
  }
  index_areas(config, run);
  config.close();
  if (!close_index_files(run)) {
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
