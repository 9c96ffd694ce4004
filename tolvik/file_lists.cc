// tolvik -L: the list of all files and the list of new files, for callers.
#include "tolvik/file_lists.h"

#include <string>
#include <string_view>

#include "common/host/clock.h"
#include "common/host/console.h"
#include "common/host/dir_walk.h"
#include "common/host/file_checks.h"
#include "common/host/path.h"
#include "common/host/system_log.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "tolvik/area_line.h"
#include "tolvik/area_walk.h"
#include "tolvik/descriptions.h"
#include "tolvik/directory_index.h"
#include "tolvik/list_format.h"
#include "tolvik/messages.h"

namespace {

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

void show_abort(std::string_view text) {
  console_write(text);
  system_log_error("tolvik", text);
}

// One list being written, and the header it still owes for the block of
// files at hand.
struct ListOutput {
  const std::string* path = nullptr;
  BlockWriter writer;
  bool utf8 = false;
  std::string pending_header;
  bool started = false;  // a header is written

  bool is_open() const { return writer.is_open(); }
  void write(std::string_view text) {
    std::string bytes = to_text_mode(utf8 ? cp437_to_utf8(text) : std::string(text));
    writer.write(bytes);
  }
  // A header, after an empty line that ends the block before it.
  void write_header(std::string_view header) {
    if (started) write("\n");
    write(header);
    started = true;
  }
  void add(const ListedFile& file) {
    if (!pending_header.empty()) {
      write_header(pending_header);
      pending_header.clear();
    }
    write(list_entry(file));
  }
};

struct ListRun {
  explicit ListRun(BuildRun& build) : run(build) {}
  BuildRun& run;
  ListOutput all;
  ListOutput fresh;
  int64_t new_since = 0;
  WalkBudget budget;
  int32_t listed = 0;  // files found, in the lists or not
  int32_t fresh_count = 0;
};

// Starts the block of an area or subdirectory: the all-files list gets its
// header at once when always is set, the new-files list only before its
// first new file.
void begin_block(ListRun& lists, std::string_view title, bool always) {
  std::string header = list_header(title);
  lists.all.pending_header.clear();
  if (lists.all.is_open()) {
    if (always) {
      lists.all.write_header(header);
    } else {
      lists.all.pending_header = header;
    }
  }
  lists.fresh.pending_header = lists.fresh.is_open() ? header : std::string();
}

void end_block(ListRun& lists) {
  lists.all.pending_header.clear();
  lists.fresh.pending_header.clear();
}

void add_file(ListRun& lists, const ListedFile& file) {
  ++lists.listed;
  if (lists.all.is_open()) lists.all.add(file);
  if (file.modified < lists.new_since) return;
  ++lists.fresh_count;
  if (lists.fresh.is_open()) lists.fresh.add(file);
}

// The title of an area: its AREATITLE, else the first line of the DIR.BBS
// in its directory, else the directory as tolvik.cfg gives it.
std::string area_title(const AreaLine& area) {
  if (!area.title.empty()) return area.title;
  TextReader reader;
  std::string line;
  if (reader.open(area.full_directory + std::string(kTitleFile)) &&
      reader.read_piece(line, kMaxConfigLine)) {
    blank_control_characters(line);
    text_trim(line);
    cut_to(line, kMaxAreaTitle);
    if (!line.empty()) return line;
  }
  return area.full_directory;
}

// Whether a list line that gives no entry continues the description of
// the entry before it: it begins with a blank or tab and holds text. Its
// text then, a "+" or "|" that marks it dropped.
bool continuation_text(std::string_view piece, std::string& text) {
  if (piece.empty() || (piece.front() != ' ' && piece.front() != '\t')) return false;
  text.assign(piece);
  text_trim(text);
  if (!text.empty() && text.front() == ';') return false;  // a comment
  if (!text.empty() && (text.front() == '+' || text.front() == '|')) {
    text.erase(0, 1);
    text_ltrim(text);
  }
  return !text.empty();
}

// The file an entry names on disk: its facts and its name there; false
// when there is no regular file.
bool find_on_disk(const std::string& path_text, ListedFile& file) {
  std::string host = host_path(path_text);
  WalkEntry facts;
  if (!entry_facts(host, facts) || facts.kind != WalkKind::kFile) return false;
  std::size_t slash = host.rfind('/');
  file.name = cp437_form(slash == std::string::npos ? host : host.substr(slash + 1));
  file.size = facts.size;
  file.modified = facts.modified;
  return true;
}

void list_from_list_file(ListRun& lists, const AreaLine& area) {
  BuildRun& run = lists.run;
  TextReader list;
  if (!list.open(area.list_file)) {
    console_write(missing_list_file_text(area.list_file));
    run.findings.add(area_finding_text(area.config_line_no, kNoListFile, area.config_line));
    return;
  }
  console_write(list_file_text(area.list_file));
  ListArea context;
  context.desc_column = desc_column(run.settings);
  context.long_names = true;  // the whole name is wanted to find the file
  context.unix_lists = run.settings.unix_lists;
  context.path_no = 1;
  ListCounters counters;
  counters.path_count = context.path_no;
  ListFileState state;
  PieceRecords records;
  ListedFile current;
  bool have_current = false;
  std::string text;
  std::string_view piece;
  while (list.read_piece_view(piece, kMaxListPiece)) {
    parse_list_piece(piece, context, counters, state, records);
    if (records.has_file) {
      if (have_current) add_file(lists, current);
      std::string name = records.has_long_name ? records.long_name : records.main.name;
      std::string directory = records.main.path_no == context.path_no ? area.full_directory
                                                                      : state.raw_directory;
      have_current = find_on_disk(directory + name, current);
      current.texts.clear();
      std::string description(records.desc);
      text_trim(description);
      if (!description.empty()) current.texts.push_back(description);
    } else if (continuation_text(piece.substr(0, kMaxListLine), text)) {
      if (have_current) current.texts.push_back(text);
    } else if (!is_skipped_head(piece.substr(0, kMaxListLine))) {
      if (have_current) add_file(lists, current);
      have_current = false;
    }
    list.skip_rest_of_line();
  }
  if (have_current) add_file(lists, current);
  list.close();
}

void list_from_directory(ListRun& lists, const AreaLine& area, const std::string& title) {
  BuildRun& run = lists.run;
  console_write(list_file_text(area.full_directory));
  const WalkRules rules = walk_rules(run.settings, 0);
  auto finding = [&](std::string_view what, std::string_view directory) {
    run.findings.add(walk_finding_text(area.config_line_no, what, directory));
  };
  auto visit = [&](const WalkedDirectory& directory) {
    if (directory.level > 0) {
      std::string sub = directory.relative;
      sub.pop_back();  // its last backslash
      begin_block(lists, title + " \\ " + sub, false);
    }
    ListedFile file;
    for (const WalkedFile& walked : directory.files) {
      file.name = cp437_form(walked.name);
      file.size = walked.size;
      file.modified = walked.modified;
      file.texts.clear();
      if (!walked.description.empty()) file.texts.push_back(walked.description);
      add_file(lists, file);
    }
    end_block(lists);
  };
  if (!walk_area(area.full_directory, rules, lists.budget, visit, finding) &&
      is_directory(area.full_directory)) {
    finding(kDirectoryUnreadable, area.full_directory);
  }
}

void list_area(ListRun& lists, const AreaLine& area) {
  if (!is_directory(area.full_directory)) {
    lists.run.findings.add(
        area_finding_text(area.config_line_no, kNoAreaDirectory, area.config_line));
  }
  std::string title = area_title(area);
  begin_block(lists, title, true);
  if (area.from_directory) {
    list_from_directory(lists, area, title);
  } else {
    list_from_list_file(lists, area);
  }
  end_block(lists);
}

// Every area line of both kinds, in order, with the title before it.
void list_areas(TextReader& config, ListRun& lists) {
  BuildRun& run = lists.run;
  std::string line;
  std::string title;
  AreaLine area;
  int32_t line_no = 0;
  while (config.read_piece(line, kMaxConfigLine)) {
    ++line_no;
    std::string as_written = line;
    if (!prepare_config_line(line)) continue;
    if (take_area_title(line, as_written, title)) continue;
    std::string_view prefix = std::string_view(line).substr(0, 3);
    if (prefix != area_prefix(IndexSet::kHardDisk) && prefix != area_prefix(IndexSet::kCd)) {
      continue;
    }
    ++run.area_count;
    text_trim(as_written);
    run.findings.begin_area(line_no);
    if (parse_area_line(line, area)) {
      area.config_line_no = line_no;
      area.config_line = as_written;
      area.title = title;
      list_area(lists, area);
    } else {
      run.findings.add(area_finding_text(line_no, kNoListFileNamed, as_written));
    }
    title.clear();
    run.findings.end_area();
  }
}

bool open_output(ListOutput& output, const std::string& path, bool utf8) {
  output.path = &path;
  output.utf8 = utf8;
  if (path.empty() || output.writer.create(path)) return true;
  show_abort(cannot_open_text(path));
  console_write(kPathHint);
  return false;
}

// Closes and renames one list; false after its message.
bool put_in_place(ListOutput& output) {
  if (!output.is_open()) return true;
  if (output.writer.close() && output.writer.put_in_place()) return true;
  output.writer.discard();
  std::string text = write_failed_text(*output.path);
  console_error(text);
  system_log_error("tolvik", text);
  return false;
}

}  // namespace

TolvikExit write_file_lists(BuildRun& run) {
  TextReader config;
  if (!config.open(kConfigName)) {
    show_abort(cannot_open_text(kConfigName));
    return TolvikExit::kFailed;
  }
  std::string line;
  while (config.read_piece(line, kMaxConfigLine)) {
    if (prepare_config_line(line)) take_setting_line(line, run.mode, run.settings);
  }
  config.close();
  const TolvikSettings& settings = run.settings;
  if (settings.all_files_list.empty() && settings.new_files_list.empty()) {
    show_abort(kNoFileListNamed);
    return TolvikExit::kFailed;
  }

  ListRun lists(run);
  lists.new_since = epoch_seconds() - settings.new_files_days * kSecondsPerDay;
  if (!config.open(kConfigName)) {
    show_abort(cannot_open_text(kConfigName));
    return TolvikExit::kFailed;
  }
  if (!open_output(lists.all, settings.all_files_list, settings.lists_utf8) ||
      !open_output(lists.fresh, settings.new_files_list, settings.lists_utf8)) {
    return TolvikExit::kFailed;
  }
  list_areas(config, lists);
  config.close();
  bool all_done = put_in_place(lists.all);
  if (!put_in_place(lists.fresh) || !all_done) return TolvikExit::kFailed;
  console_error(
      lists_summary_text(run.area_count, lists.listed, lists.fresh_count, run.findings.total()));
  return TolvikExit::kDone;
}
