// Indexing a directory area: the records of the files its walk meets.
#pragma once

#include "tolvik/area_line.h"
#include "tolvik/area_walk.h"
#include "tolvik/build_run.h"

// The walk rules of the run's settings; with max_directory the widest
// directory text that can be indexed (0 for any).
WalkRules walk_rules(const TolvikSettings& settings, std::size_t max_directory);

// Writes the records of the files of a directory area whose own path
// record is written: each subdirectory walked gets a path record of its
// own with the area's password and access level, each file a main and a
// description record. Names the directory on the console.
void index_directory_area(BuildRun& run, const AreaLine& area);
