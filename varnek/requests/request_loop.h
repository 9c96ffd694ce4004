// The request loop: request list, distinct requests, index passes, closing.
#pragma once

#include <string_view>

struct Run;

// Reads the request list, answers every request and closes the reply.
void process_requests(Run& run);

// Handles one piece of the request list as read; appends it to the
// accepted lines when it is kept.
void accept_request_line(Run& run, std::string_view raw_line);

// Builds the distinct requests from the accepted lines.
void build_distinct_requests(Run& run);
