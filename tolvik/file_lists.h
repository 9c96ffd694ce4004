// tolvik -L: the list of all files and the list of new files, for callers.
#pragma once

#include "tolvik/build_run.h"

// Writes the lists that ALLFILESLIST and NEWFILESLIST of tolvik.cfg name,
// each whole under a temporary name and renamed into place: every HD and
// CD area in the order of tolvik.cfg, with its header and its files.
// TolvikExit::kFailed after a message when tolvik.cfg names no list, or a
// list cannot be created or written (the old list then stays).
TolvikExit write_file_lists(BuildRun& run);
