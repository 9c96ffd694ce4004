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

// What admission decides for a call.
enum class Admission {
  kServed,         // the requests are answered
  kTwit,           // a twit (by name, address or mailer) that is not favoured
  kSlow,           // a caller below MINSPEED that is no twit
  kNoRequestTime,  // a caller that is not favoured, in the no-request hours
};

// Decides whether the call is served; writes nothing of the reply. A served
// call gets its limits and access level, @LIFILES, @LIMINUT, @LIKILOB, and
// the crazy hour that applies now (logged when one does).
Admission admit_caller(Run& run);

// Scales the call's limits by the crazy hour's factors and sets @CHFILES,
// @CHMINUT, @CHKILOB to the scaled limits.
void apply_crazy_hour(Run& run);
