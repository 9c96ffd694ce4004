// Placeholder until the request loop lands.
#include "varnek/requests/request_loop.h"
#include "varnek/run/run.h"
void process_requests(Run&) {}
void accept_request_line(Run&, std::string_view) {}
void build_distinct_requests(Run&) {}
