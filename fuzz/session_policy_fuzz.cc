// Fuzz target: the session file with the caller policy's checks and the
// admission steps that return (limits, no-request hours, crazy hour).
//
// Input: configuration lines, a 0x1E byte, then the session file. The
// refusals themselves are sent by the run sequence and not reached from here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "varnek/config/config_reader.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"
#include "varnek/session/session_file.h"
#include "varnek/session/time_windows.h"

namespace {

constexpr char kSessionFile[] = "session.srf";
constexpr int32_t kMinutesPerDay = 24 * 60;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [config, session] = fuzz::split_at(bytes, '\x1e');
  Run run;
  run.task = 1;
  const std::string confined = fuzz::confine_config(config);
  for (std::string_view line : fuzz::split_lines(confined)) {
    handle_config_line(run, line);
  }
  fuzz::write_file(kSessionFile, session);
  run.session_path = kSessionFile;
  read_session_file(run);

  choose_limits(run);
  set_limit_macros(run.macros, kLiFiles, run.call.limits);
  // The windows are looked at for a few moments the input chooses.
  uint32_t seed = size;
  for (uint8_t byte : session.substr(0, 4)) seed = seed * 131 + byte;
  run.call.minute_now = static_cast<int32_t>(seed % kMinutesPerDay);
  (void)in_no_request_hours(run, run.call.minute_now);
  (void)in_no_request_hours(run, 0);
  (void)in_no_request_hours(run, kMinutesPerDay - 1);
  find_crazy_hour_on(run, static_cast<int32_t>(seed % 7) + 1);
  if (run.crazy.in_force) {
    (void)scale_limit(run.call.limits.files, run.crazy.files_factor);
    (void)scale_limit(run.call.limits.minutes, run.crazy.minutes_factor);
    (void)scale_limit(run.call.limits.kilobytes, run.crazy.kilobytes_factor);
  }
  close_log(run);
  fuzz::expect_no_open_files("read_session_file");
  fuzz::clean_scratch();
  return 0;
}
