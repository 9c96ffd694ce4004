// Fuzz target: varnek.cfg through read_configuration and handle_config_line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "varnek/config/config_reader.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The task selects the per-task entries; 0 and 9 read as no match for
  // most designators, 1 to 8 as the mailer lines would.
  Run run;
  run.task = static_cast<int32_t>(size % 10);
  run.config_test = size % 2 == 0;
  fuzz::write_file(kConfigFileName, fuzz::confine_config(bytes));
  read_configuration(run);
  close_log(run);
  fuzz::expect_no_open_files("read_configuration");
  fuzz::clean_scratch();
  return 0;
}
