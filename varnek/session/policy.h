// Caller policy: twits, slow callers, no-request hours, limits and access level.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LimitSet;
struct MacroTable;
struct Run;

// Per-line checks, called by the session reader with upper-cased values.
void check_caller_name(Run& run, std::string_view name);
void check_caller_address(Run& run, std::string_view address);
void check_caller_speed(Run& run, int32_t speed);
void check_caller_mailer(Run& run, std::string_view mailer);

// Cuts the wildcard tail (":*/*.*", "/*.*", ".*") off every entry in place.
void prepare_address_patterns(std::vector<std::string>& list);

// Whether an address begins with a prepared pattern (an empty one matches
// every address).
bool address_matches(std::string_view address, std::string_view pattern);

// Sets the limits and access level from the session's statuses, then the
// favoured callers' limits (admission steps after the refusal checks).
void choose_limits(Run& run);

// Sets three macros from first_number on to the limits, each "%8d".
void set_limit_macros(MacroTable& table, int first_number,
                      const LimitSet& limits);

// Refuses the call (ends the process with ExitCode::kRefused), or sets the call's
// limits and access level, @LIFILES, @LIMINUT, @LIKILOB, and looks for a
// crazy hour.
void admit_caller(Run& run);

// Writes the refusal reply from the template, its response-list line and
// the log lines, closes the log and ends with ExitCode::kRefused.
[[noreturn]] void refuse_caller(Run& run, std::string_view template_path,
                                std::string_view reason);
