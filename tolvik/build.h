// The index build run of tolvik.
#pragma once

#include <string>
#include <vector>

#include "tolvik/build_run.h"

// Runs tolvik with the arguments after the program name; returns the exit
// status (TolvikExit::kDone, or kFailed after a file error).
int run_tolvik(const std::vector<std::string>& args);

// Builds the index set of run.mode from tolvik.cfg in the working
// directory: TolvikExit::kDone, or kFailed after a file error, whose
// message has been written.
TolvikExit build_index_set(BuildRun& run);
