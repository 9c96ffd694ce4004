// The request loop: request list, distinct requests, index passes, closing.
#pragma once

#include <string>
#include <string_view>

#include "varnek/requests/request_line.h"

struct Run;

// Reads the request list, answers every request and closes the reply.
void process_requests(Run& run);

// The request a piece of the request list gives: its control characters
// (but tab) made blanks, trimmed, its update time
// taken off into time, upper-cased and cut at its first comma; false for a
// line that is not kept (empty, or holding ":" or "\\").
bool request_line_of(std::string_view raw_line, std::string& line, UpdateTime& time);

// Handles one piece of the request list as read; appends to hmrequest when
// the line is kept.
void accept_request_line(Run& run, std::string_view raw_line);

// Builds the distinct requests from hmrequest.
void build_distinct_requests(Run& run);
