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

// Closes every file; false when any write to any of them failed.
bool close_index_set(const std::vector<IndexSetFile>& files);

// Puts the closed files in place, the first of the list last: readers open
// it first, so one that finds the new first file finds the whole new set.
// False when a file cannot be put in place.
bool put_index_set_in_place(const std::vector<IndexSetFile>& files);

// Removes the temporaries of every file; the old set stays as it was.
void discard_index_set(const std::vector<IndexSetFile>& files);
