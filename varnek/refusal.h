// The refusal of a call that admission turned away: its reply and exit code.
#pragma once

#include "varnek/session/policy.h"

struct Run;

// Sends the refusal for a decision other than Admission::kServed: the
// reply packet from its template with the refusal tearline, the packet's
// response-list line, the log lines, and closes the log. Returns ExitCode::kRefused.
int refuse_caller(Run& run, Admission decision);
