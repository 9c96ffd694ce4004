// The files of one index set, written beside the old set and put in place together.
#include "tolvik/index_set.h"

#include "common/host/set_switch.h"

// Takes the files of a set through their steps as a group: create, close, then the switch into
// place, with discard as the way back. Failures come back as a pointer to the caller's own path
// text, which therefore has to outlive the result.
const std::string* create_index_set(const std::vector<IndexSetFile>& files) {
  for (const IndexSetFile& file : files) {
    if (!file.writer->create(*file.final_text)) {
      discard_index_set(files);
      return file.final_text;
    }
  }
  return nullptr;
}

const std::string* close_index_set(const std::vector<IndexSetFile>& files) {
  const std::string* failed = nullptr;
  for (const IndexSetFile& file : files) {
    // Goes on after a failure so that every writer is closed; only the first failure is kept.
    if (!file.writer->close() && failed == nullptr) failed = file.final_text;
  }
  return failed;
}

SetPlacement put_index_set_in_place(const std::vector<IndexSetFile>& files) {
  SetPlacement placement;
  if (files.empty()) return placement;
  std::vector<ReplacementFile*> in_order;
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    in_order.push_back(&file->writer->replacement());
  }
  const std::string main_host = files.front().writer->final_path();
  SwitchOutcome outcome = switch_set(main_host, in_order);
  switch (outcome.result) {
    case SwitchResult::kSwitched:
      break;
    case SwitchResult::kLocked:
      placement.result = SetPlacement::Result::kLocked;
      break;
    case SwitchResult::kJournalFailed:
      placement.result = SetPlacement::Result::kNotWritten;
      placement.failed = journal_path(main_host);
      break;
    case SwitchResult::kRenameFailed:
      placement.result = SetPlacement::Result::kNotWritten;
      // outcome.failed counts in the reversed order, so it is turned back: with four files, 0
      // means files[3] and 3 the main index, files[0].
      placement.failed = *files[files.size() - 1 - outcome.failed].final_text;
      break;
  }
  return placement;
}

void discard_index_set(const std::vector<IndexSetFile>& files) {
  for (const IndexSetFile& file : files) file.writer->discard();
}
