// Indexing one area: its path record and the entries of its list file.
#pragma once

#include "tolvik/area_line.h"
#include "tolvik/build_run.h"

// Writes the area's path record, then the records of every entry of its
// list file, and names the list file on the console ("???????" after the
// name when it cannot be opened; the area then has no files). A directory
// area gives the records of its directory's files instead.
void index_area(BuildRun& run, const AreaLine& area);
