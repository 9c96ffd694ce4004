// Placeholder until the caller policy lands.
#include "varnek/session/policy.h"
#include "varnek/run/run.h"
#include "common/host/commands.h"
void check_caller_name(Run&, std::string_view) {}
void check_caller_address(Run&, std::string_view) {}
void check_caller_speed(Run&, int32_t) {}
void check_caller_mailer(Run&, std::string_view) {}
void prepare_address_patterns(std::vector<std::string>&) {}
void admit_caller(Run&) {}
void refuse_caller(Run&, std::string_view, std::string_view) { end_process(5); }
