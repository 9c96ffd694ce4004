// Writing the records of the index set: path records, entries and the
// long-name index, the same for list-file and directory areas.
#include "tolvik/record_writing.h"

void write_path_record(BuildRun& run, const PathIndexRecord& record) {
  std::string_view bytes = run.records.encode_path(record);
  run.path_file.write(bytes);
  // The text as the record holds it, cut to its field.
  if (run.name_file.is_open()) run.spellings.add(decode_path_record(bytes.data()).path);
}

void write_long_entry(BuildRun& run, LongEntryKind kind, int32_t number,
                      std::string_view text) {
  if (run.long_file.is_open()) {
    run.long_file.write(run.long_index.add(kind, number, text));
  }
}

void write_entry_records(BuildRun& run, const PieceRecords& out) {
  if (out.has_path) write_path_record(run, out.path);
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

bool finish_long_index(BuildRun& run) {
  if (!run.long_file.is_open()) return true;
  return run.long_index.finish([&](std::string_view bytes) { run.long_file.write(bytes); }) &&
         !run.long_file.failed();
}
