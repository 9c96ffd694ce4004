// The files of one index set, written beside the old set and put in place together.
#pragma once

#include <string>
#include <vector>

#include "tolvik/block_writer.h"

// One file of a set: the path text of its final name and its writer.
struct IndexSetFile {
  const std::string* final_text;
  BlockWriter* writer;
};

// Creates the temporary of every file, in the order of the list. Returns
// the final text of the first file that cannot be created (the temporaries
// made before it are removed again), or nullptr when all are.
const std::string* create_index_set(const std::vector<IndexSetFile>& files);

// Closes every file; returns the final text of the first one a write to
// which failed, or nullptr when none did.
const std::string* close_index_set(const std::vector<IndexSetFile>& files);

// What putting a set in place came to.
struct SetPlacement {
  enum class Result {
    kDone,
    kLocked,      // the set's lock stayed taken: nothing changed
    kNotWritten,  // a file could not be written or renamed
  };
  Result result = Result::kDone;
  // With kNotWritten, the path text of the file (the journal's host path
  // when it was the journal).
  std::string failed;
};

// Puts the closed files in place as one switch of the set, the first of
// the list (the main index) last: a call opens the old set or the new one
// whole, and a build stopped at any moment leaves a journal that the next
// program to open the set completes.
SetPlacement put_index_set_in_place(const std::vector<IndexSetFile>& files);

// Removes the temporaries of every file that no journal names; the old set
// stays as it was.
void discard_index_set(const std::vector<IndexSetFile>& files);
