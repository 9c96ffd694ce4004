// The top of varnek: banner, command line, the run sequence, exit codes.
#include "varnek/startup.h"

#include "common/host/console.h"
#include "common/host/files.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/config/config_check.h"
#include "varnek/config/config_reader.h"
#include "varnek/refusal.h"
#include "varnek/requests/request_loop.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"
#include "varnek/session/session_file.h"

namespace {

constexpr std::size_t kBannerWidth = 79;
constexpr char kHorizontalLine = '\xC4';

// The system-log line of a wrong command line, with the count and the
// arguments given (cut to kShownArgumentsLength characters).
constexpr char kWrongArguments[] =
    "Err:     Falscher Aufruf mit %zu Argument(en): %s - erwartet: Srif-Datei Task";
constexpr std::size_t kShownArgumentsLength = 400;

void show_usage() {
  // Formatted output, so "%%" shows as "%".
  console_write(format_text("\n\nAufruf z.B.: Varnek C:\\binkley\\%%1 Task"));
  console_write(format_text("\n(dabei ist %%1 die Srif-Datei des Mailers und"));
  console_write(format_text("\nTask die jeweilige Tasknummer)\n\n"));
  console_write(
      format_text("\noder\n\nAufruf: Varnek CFG\nzum Test der varnek.cfg\n\n"));
}

// The system-log line of a command line that names no call: a mailer's
// exec line without its task number, or with words too many, would
// otherwise leave no trace of why its callers get nothing.
void log_wrong_arguments(const std::vector<std::string>& args) {
  std::string given;
  for (const std::string& arg : args) {
    given += given.empty() ? "" : " ";
    given += arg;
    if (given.size() >= kShownArgumentsLength) break;
  }
  if (given.size() > kShownArgumentsLength) given.resize(kShownArgumentsLength);
  system_log_line(format_text(kWrongArguments, args.size(), given.c_str()));
}

int run_config_test(Run& run) {
  console_write("\n\nTeste varnek.cfg mit Task 1\n\n");
  run.task = 1;
  run.config_test = true;
  read_configuration(run);
  list_folder_magics(run.settings);
  console_write("\n\nScheinbar alles ok...\n");
  // What a call will need goes to standard error, so that the listing
  // and its last line stay as they are.
  console_flush();
  report_findings(configuration_findings(run));
  return exit_status(ExitCode::kDone);
}

}  // namespace

std::string varnek_banner() {
  std::string bar = varnek_banner_title();
  if (bar.size() < kBannerWidth) bar.append(kBannerWidth - bar.size(), ' ');
  return "\033[2J\033[44m" + bar + "\033[40m\n" +
         std::string(kBannerWidth, kHorizontalLine) + "\n";
}

int run_varnek(Run& run, const std::vector<std::string>& args) {
  catch_memory_exhaustion(run);
  console_write(varnek_banner());
  run.task = 1;
  if (args.size() == 2) {
    run.session_path = args[0];
    run.task = read_decimal(args[1]);
    return run_session(run);
  }
  if (args.size() == 1) {
    std::string mode = args[0];
    if (text_upper(mode) == "CFG") return run_config_test(run);
    log_wrong_arguments(args);
    return exit_status(ExitCode::kDone);  // one other argument: nothing beyond the banner
  }
  // No argument is a sysop asking for the usage; more than two is a wrong call.
  if (!args.empty()) log_wrong_arguments(args);
  show_usage();
  return exit_status(ExitCode::kDone);
}

int run_session(Run& run) {
  read_configuration(run);
  ring_bell(run);
  read_session_file(run);
  Admission admission = admit_caller(run);
  if (admission != Admission::kServed) return refuse_caller(run, admission);
  process_requests(run);
  report_held_back_file_errors(run);
  console_write("\n\nDas war's...\n");
  write_log(run, LogCode::kGammaEnd, "");
  run.log.files.clear();
  close_all_files();
  return exit_status(ExitCode::kDone);
}
