// The top of varnek: banner, command line, the run sequence, exit codes.
#pragma once

#include <string>
#include <vector>

struct Run;

// The bytes of the start banner.
std::string varnek_banner();

// Runs varnek with the arguments after the program name and returns the
// exit code: 0, or 5 for a refused call (15 ends the process from inside
// the run, through the fatal exit).
int run_varnek(Run& run, const std::vector<std::string>& args);

// The session run: configuration, bell, session file, admission, then the
// refusal (returns 5) or the requests and the normal end (returns 0).
int run_session(Run& run);
