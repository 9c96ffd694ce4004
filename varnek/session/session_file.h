// Reader of the mailer's SRIF session file into SessionInfo.
#pragma once

#include <string_view>

struct Run;

// Reads the session file named by run.session_path into run.session, calls
// the four per-line caller checks, sets @YOURAKA, @SYSSTAT and @REMSTAT and
// writes LogCode::kRequestFrom and kMailer. A missing file ends the run
// (FileError::kSessionFile).
void read_session_file(Run& run);

// Handles one piece of the session file as read (before trimming).
void handle_session_line(Run& run, std::string_view raw_line);
