// Starting programs and copying files without any shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Copies a file byte for byte into a new file at a host path, created
// exclusively and never through a link (a name that is taken fails). The
// source is a path text. False on any error; a partial copy is removed.
bool copy_file_exclusive(std::string_view from_text, const std::string& to_host);

// Starts a program directly with an argument vector (argv[0] is the path
// text of the program, resolved through host_path), standard input from
// /dev/null, and waits for it. Returns the exit status (128 + the signal
// when a signal ended it), or -1 when it could not be started. No shell is
// involved; the console is flushed first.
int run_program(const std::vector<std::string>& argv);

// Ends the process with the exit code after flushing the console. Files
// still open are closed by the system.
[[noreturn]] void end_process(int code);
