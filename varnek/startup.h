// The top of varnek: banner, command line, the run sequence, exit codes.
#pragma once

#include <string>
#include <vector>

struct Run;

// The bytes of the start banner.
std::string varnek_banner();

// Runs varnek with the arguments after the program name and returns the
// exit code: ExitCode::kDone, or kRefused for a refused call (kFatal ends
// the process from inside the run, through the fatal exit).
int run_varnek(Run& run, const std::vector<std::string>& args);

// The session run: configuration, bell, session file, admission, then the
// refusal (returns ExitCode::kRefused) or the requests and the normal end
// (returns ExitCode::kDone).
int run_session(Run& run);
