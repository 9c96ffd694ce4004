// Indexing one area: its path record and the entries of its list file.
#include "tolvik/index_area.h"

#include "common/host/console.h"
#include "common/host/file_checks.h"
#include "common/host/text_file.h"
#include "common/long_name_index.h"
#include "tolvik/directory_index.h"
#include "tolvik/messages.h"

// Turns one area into index records, written to the run's open files as they arise. index_area
// writes the area's own path record first, then either hands over to the directory indexing or
// reads the list file line by line, each line parsed into run.piece_records and passed on to
// write_entry_records. The counters in run give the records their numbers, so they have to move in
// step with what is written.
void write_path_record(BuildRun& run, const PathIndexRecord& record) {
  std::string_view bytes = run.records.encode_path(record);
  run.path_file.write(bytes);
  // The text as the record holds it, cut to its field.
  if (run.name_file.is_open()) run.spellings.add(decode_path_record(bytes.data()).path);
}

void write_long_entry(BuildRun& run, LongEntryKind kind, int32_t number,
                      std::string_view text) {
  // Without an open long-name file this does nothing, so callers need not test for one.
  if (run.long_file.is_open()) {
    run.long_file.write(run.long_index.add(kind, number, text));
  }
}

void write_entry_records(BuildRun& run, const PieceRecords& out) {
  if (out.has_path) write_path_record(run, out.path);
  // A long path comes only along with a new path record, and main.path_no is by then that record's
  // number.
  if (out.has_long_path) {
    write_long_entry(run, LongEntryKind::kPath, out.main.path_no, out.long_path);
  }
  if (!out.has_file) return;
  std::string_view main = run.records.encode_main(out.main);
  run.main_file.write(main);
  if (run.name_file.is_open()) run.names.add(main.data());
  run.desc_file.write(run.records.encode_desc_text(out.desc));
  if (out.has_long_name) {
    write_long_entry(run, LongEntryKind::kMain, out.main.desc_no, out.long_name);
  }
}

namespace {

void report_area(BuildRun& run, const AreaLine& area, std::string_view what) {
  run.findings.add(area_finding_text(area.config_line_no, what, area.config_line));
}

// The line as it stands in the list file, without its line end.
std::string_view line_text(std::string_view piece) {
  std::string_view line = piece.substr(0, kMaxListLine);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

std::string_view finding_name(ListFinding finding) {
  switch (finding) {
    case ListFinding::kNoBlank:
      return kNoBlankAfterName;
    case ListFinding::kTabInName:
      return kTabInName;
    case ListFinding::kNameCut:
      return kNameCut;
    case ListFinding::kNone:
      break;
  }
  return {};
}

}  // namespace

void index_area(BuildRun& run, const AreaLine& area) {
  PathIndexRecord own;
  own.path = area.directory;
  own.password = area.password;
  own.access_level = area.access_level;
  write_path_record(run, own);
  // Counted once the record is written, so path_count is from here on the number of the area's own
  // path.
  ++run.counters.path_count;
  if (needs_long_path(area.full_directory)) {
    write_long_entry(run, LongEntryKind::kPath, run.counters.path_count,
                     area.full_directory);
  }

  // A missing directory is only a finding; the area is still indexed.
  if (!is_directory(area.full_directory)) report_area(run, area, kNoAreaDirectory);
  if (area.from_directory) {
    index_directory_area(run, area);
    return;
  }
  TextReader list;
  if (!list.open(area.list_file)) {
    console_write(missing_list_file_text(area.list_file));
    report_area(run, area, kNoListFile);
    return;
  }
  console_write(list_file_text(area.list_file));

  ListArea context;
  context.password = area.password;
  context.access_level = area.access_level;
  // Taken before any line is parsed, since an entry with a new directory raises path_count: with
  // the area at 4, that entry gets path 5, while plain entries after it still point to 4.
  context.path_no = run.counters.path_count;
  context.on_cd = run.mode == IndexSet::kCd ? 1 : 0;
  context.desc_column = desc_column(run.settings);
  context.long_names = run.long_file.is_open();
  context.unix_lists = run.settings.unix_lists;

  // Forgotten between areas, so that the same directory in the next list gets a new path record
  // with that area's password and access level.
  run.list_state.remembered_directory.clear();
  std::string_view piece;
  int32_t line_no = 0;
  while (list.read_piece_view(piece, kMaxListPiece)) {
    ++line_no;
    parse_list_piece(piece, context, run.counters, run.list_state,
                     run.piece_records);
    // A finding need not drop the entry: a cut name is still written, a line refused for its
    // missing blank has no file to write.
    if (run.piece_records.finding != ListFinding::kNone) {
      run.findings.add(list_finding_text(area.list_file, line_no,
                                         finding_name(run.piece_records.finding),
                                         line_text(piece)));
    }
    write_entry_records(run, run.piece_records);
    // What a line holds beyond the piece is no entry of its own.
    list.skip_rest_of_line();
  }
  list.close();
}

bool finish_long_index(BuildRun& run) {
  if (!run.long_file.is_open()) return true;
  return run.long_index.finish([&](std::string_view bytes) { run.long_file.write(bytes); }) &&
         !run.long_file.failed();
}
