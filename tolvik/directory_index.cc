// Indexing a directory area: the records of the files its walk meets.
#include "tolvik/directory_index.h"

#include "common/host/console.h"
#include "common/host/file_checks.h"
#include "common/text.h"
#include "tolvik/record_writing.h"
#include "tolvik/messages.h"

namespace {

// The records of one file of the walk, in the area's path record path_no.
void fill_file_records(BuildRun& run, const WalkedFile& file, int32_t path_no,
                       PieceRecords& out) {
  // The caller passes the same record buffer for every file, so the flags left by the file before
  // are set anew.
  out.has_path = false;
  out.has_long_path = false;
  out.has_file = true;
  out.finding = ListFinding::kNone;
  // Counted before it is used: desc_no below takes the new count as this file's own number.
  ++run.counters.file_count;
  out.main.name = file.name;
  text_upper(out.main.name);
  bool long_names = run.long_file.is_open();
  if (out.main.name.size() > kMaxPlainName) {
    if (!long_names) out.finding = ListFinding::kNameCut;
    out.main.name.resize(kMaxPlainName);
  }
  // Asked of the spelling on disk, since main.name is upper-cased and perhaps cut by now.
  out.has_long_name = long_names && needs_long_name(file.name);
  if (out.has_long_name) out.long_name = file.name;
  out.main.path_no = path_no;
  out.main.desc_no = run.counters.file_count;
  out.main.on_cd = run.mode == IndexSet::kCd ? 1 : 0;
  out.desc = file.description;
}

// The path record of a subdirectory; gives its number.
int32_t write_subdirectory_record(BuildRun& run, const AreaLine& area,
                                  const WalkedDirectory& directory) {
  PathIndexRecord record;
  record.path = directory.directory;
  text_upper(record.path);
  // This cut matters only while a long-name index is open; without one the walk rules already skip
  // subdirectories wider than kMaxAreaDirectory.
  cut_to(record.path, kMaxAreaDirectory);
  record.password = area.password;
  record.access_level = area.access_level;
  write_path_record(run, record);
  // The new count is this record's number. It must be raised before the long entry is written and
  // before the number is returned, since both refer to the record by it.
  ++run.counters.path_count;
  if (needs_long_path(directory.directory)) {
    write_long_entry(run, LongEntryKind::kPath, run.counters.path_count, directory.directory);
  }
  return run.counters.path_count;
}

}  // namespace

WalkRules walk_rules(const TolvikSettings& settings, std::size_t max_directory) {
  WalkRules rules;
  rules.depth = settings.scan_depth;
  rules.excludes = settings.scan_excludes;
  rules.max_directory = max_directory;
  return rules;
}

void index_directory_area(BuildRun& run, const AreaLine& area) {
  console_write(list_file_text(area.full_directory));
  // The area's own path record must be the last one counted on entry. Its number is kept here
  // because path_count moves on with each subdirectory.
  const int32_t own_path = run.counters.path_count;
  const WalkRules rules = walk_rules(run.settings, run.long_file.is_open() ? 0 : kMaxAreaDirectory);
  auto finding = [&](std::string_view what, std::string_view directory) {
    run.findings.add(walk_finding_text(area.config_line_no, what, directory));
  };
  auto visit = [&](const WalkedDirectory& directory) {
    // A subdirectory gets its path record before the records of its files, and gets one even when
    // it holds no files.
    int32_t path_no = directory.level == 0 ? own_path
                                           : write_subdirectory_record(run, area, directory);
    for (const WalkedFile& file : directory.files) {
      fill_file_records(run, file, path_no, run.piece_records);
      if (run.piece_records.finding == ListFinding::kNameCut) {
        finding(kNameCut, directory.directory + file.name);
      }
      write_entry_records(run, run.piece_records);
    }
  };
  // walk_area gives false before anything is visited. The finding is added only when the text does
  // name a directory, so a missing one adds none here.
  if (!walk_area(area.full_directory, rules, run.walk_budget, visit, finding) &&
      is_directory(area.full_directory)) {
    finding(kDirectoryUnreadable, area.full_directory);
  }
}
