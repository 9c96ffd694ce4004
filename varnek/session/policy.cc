// Caller policy: twits, slow callers, no-request hours, limits and access level.
#include "varnek/session/policy.h"

#include <string>

#include "common/text.h"
#include "varnek/records/macro_table.h"
#include "varnek/run/run.h"
#include "varnek/session/time_windows.h"

namespace {

// The wildcard tails of an address pattern, in the order they are looked
// for; the pattern keeps the tail's first character (":", "/" or ".").
constexpr const char* kWildcardTails[] = {":*/*.*", "/*.*", ".*"};

// Pads a number to eight columns, right-aligned: 120 becomes five spaces and "120". A longer
// number is not cut.
constexpr char kLimitMacroFormat[] = "%8d";
constexpr int32_t kUnknownCallerLevel = 1;
constexpr int32_t kKnownCallerLevel = 2;
constexpr int32_t kProtectedCallerLevel = 3;

bool equals_any(std::string_view value, const std::vector<std::string>& list) {
  for (const std::string& entry : list) {
    if (value == entry) return true;
  }
  return false;
}

bool matches_any_pattern(std::string_view address,
                         const std::vector<std::string>& patterns) {
  for (const std::string& pattern : patterns) {
    if (address_matches(address, pattern)) return true;
  }
  return false;
}

}  // namespace

// Both flags only ever go from false to true here, so a caller with several names can be checked
// name by name and one hit is enough. The comparison is exact, including case.
void check_caller_name(Run& run, std::string_view name) {
  CallerClass& caller = run.caller;
  if (!caller.twit_name && equals_any(name, run.settings.twitname)) {
    caller.twit_name = true;
  }
  if (!caller.favoured && equals_any(name, run.settings.goodname)) {
    caller.favoured = true;
  }
}

// Like the name check, this only raises flags. Each list is rewritten in place before its first
// use, and the prepared flag saves doing that again for the caller's next address.
void check_caller_address(Run& run, std::string_view address) {
  CallerClass& caller = run.caller;
  if (!caller.twit_address) {
    if (!caller.twitaka_prepared) {
      prepare_address_patterns(run.settings.twitaka);
      caller.twitaka_prepared = true;
    }
    caller.twit_address = matches_any_pattern(address, run.settings.twitaka);
  }
  if (!caller.favoured) {
    if (!caller.goodaka_prepared) {
      prepare_address_patterns(run.settings.goodaka);
      caller.goodaka_prepared = true;
    }
    caller.favoured = matches_any_pattern(address, run.settings.goodaka);
  }
}

// A speed equal to minspeed still passes.
void check_caller_speed(Run& run, int32_t speed) {
  if (!run.caller.too_slow && run.settings.minspeed > speed) {
    run.caller.too_slow = true;
  }
}

// An entry matches as a prefix, so one without a version number covers all versions of that
// mailer.
void check_caller_mailer(Run& run, std::string_view mailer) {
  if (run.caller.twit_mailer) return;
  for (const std::string& entry : run.settings.twitmailer) {
    if (mailer.starts_with(entry)) run.caller.twit_mailer = true;
  }
}

void prepare_address_patterns(std::vector<std::string>& list) {
  for (std::string& entry : list) {
    for (const char* tail : kWildcardTails) {
      std::size_t at = entry.find(tail);
      if (at != std::string::npos) {
        entry.erase(at + 1);
        break;
      }
    }
  }
}

bool address_matches(std::string_view address, std::string_view pattern) {
  return address.starts_with(pattern);
}

// Starts from the defaults and the lowest level, which stay in force when the remote status is
// neither word, or when an unprotected system has none of the four listed states.
void choose_limits(Run& run) {
  const std::string& remote = run.session.remotestatus;
  const std::string& system = run.session.systemstatus;
  const Settings& settings = run.settings;
  CallState& call = run.call;
  call.limits = kDefaultLimits;
  call.access_level = kUnknownCallerLevel;
  if (remote == "UNPROTECTED") {
    if (system == "UNLISTED" || system == "UNKNOWN") {
      call.limits = settings.ulimit;
    } else if (system == "LISTED" || system == "KNOWN") {
      call.limits = settings.klimit;
      call.access_level = kKnownCallerLevel;
    }
  } else if (remote == "PROTECTED") {
    call.limits = settings.plimit;
    call.access_level = kProtectedCallerLevel;
  }
  // Favoured callers get their own limits but keep the level of their status.
  if (run.caller.favoured) call.limits = settings.goodlimit;
}

// Fills three macros with consecutive numbers, in the order files, minutes, kilobytes; the macro
// numbering must keep each such trio together.
void set_limit_macros(MacroTable& table, int first_number,
                      const LimitSet& limits) {
  set_macro_value(table, first_number, format_text(kLimitMacroFormat, limits.files));
  set_macro_value(table, first_number + 1,
                  format_text(kLimitMacroFormat, limits.minutes));
  set_macro_value(table, first_number + 2,
                  format_text(kLimitMacroFormat, limits.kilobytes));
}

// The first refusal wins, and limits and their macros are set only for a caller who is served.
// Being favoured lifts the twit and hours checks, but a favoured caller who is no twit can still
// be refused as slow.
Admission admit_caller(Run& run) {
  const CallerClass& caller = run.caller;
  if (caller.is_twit() && !caller.favoured) return Admission::kTwit;
  // A favoured twit is not checked for speed.
  if (!caller.is_twit() && caller.too_slow) return Admission::kSlow;
  run.call.minute_now = minute_of_day();
  if (!caller.favoured && in_no_request_hours(run, run.call.minute_now)) {
    return Admission::kNoRequestTime;
  }
  choose_limits(run);
  set_limit_macros(run.macros, kLiFiles, run.call.limits);
  find_crazy_hour(run);
  return Admission::kServed;
}

// Needs the limits from choose_limits. It overwrites them with the scaled ones, so a second call
// would scale them again; the kLiFiles macros keep the unscaled values.
void apply_crazy_hour(Run& run) {
  const CrazyHourState& crazy = run.crazy;
  LimitSet scaled{scale_limit(run.call.limits.files, crazy.files_factor),
                  scale_limit(run.call.limits.minutes, crazy.minutes_factor),
                  scale_limit(run.call.limits.kilobytes, crazy.kilobytes_factor)};
  set_limit_macros(run.macros, kChFiles, scaled);
  run.call.limits = scaled;
}
