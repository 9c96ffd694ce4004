// The index build run of tolvik.
#pragma once

#include <string>
#include <vector>

#include "tolvik/build_run.h"

// The codes tolvik ends with.
enum class TolvikExit {
  kDone = 0,    // a set built, or the usage shown
  kFailed = 1,  // a file error, whose message has been written
};

// The number the process ends with.
constexpr int exit_status(TolvikExit code) { return static_cast<int>(code); }

// Runs tolvik with the arguments after the program name; returns the exit
// status (TolvikExit::kDone, or kFailed after a file error).
int run_tolvik(const std::vector<std::string>& args);

// Builds the index set of run.mode from tolvik.cfg in the working
// directory: TolvikExit::kDone, or kFailed after a file error, whose
// message has been written.
TolvikExit build_index_set(BuildRun& run);
