// The record of one tolvik run: settings, open index set, counts.
#pragma once

#include <string>

#include "common/index_records.h"
#include "common/long_name_index.h"
#include "tolvik/area_spellings.h"
#include "tolvik/area_walk.h"
#include "tolvik/block_writer.h"
#include "tolvik/findings.h"
#include "tolvik/list_line.h"
#include "tolvik/name_index_writer.h"
#include "tolvik/settings.h"

// The codes tolvik ends with.
enum class TolvikExit {
  kDone = 0,    // a set built, or the usage shown
  kFailed = 1,  // a file error, whose message has been written
};

// The number the process ends with.
constexpr int exit_status(TolvikExit code) { return static_cast<int>(code); }

struct BuildRun {
  IndexSet mode = IndexSet::kHardDisk;
  TolvikSettings settings;
  // One record buffer per kind, reused for every record of the run.
  IndexSetWriter records;
  BlockWriter main_file;
  BlockWriter path_file;
  BlockWriter desc_file{kLargeWriteBlock};
  BlockWriter long_file;  // open only when a long-name index is written
  LongNameIndexBuilder long_index;  // the tables that follow its entries
  BlockWriter name_file;  // open only when a name index is written
  NameIndexWriter names;
  AreaSpellings spellings;  // of the path records, kept with the name index
  ListCounters counters;
  int32_t area_count = 0;  // area lines read, indexed or not
  BuildFindings findings;
  // Reused for every list-file piece, so that lines cost no allocation.
  ListFileState list_state;
  PieceRecords piece_records;
  // What directory areas may still look at.
  WalkBudget walk_budget;
};
