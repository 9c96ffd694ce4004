// The refusal of a call that admission turned away: its reply and exit code.
#include "varnek/refusal.h"

#include <string>

#include "common/host/console.h"
#include "varnek/reply/packet.h"
#include "varnek/requests/response_list.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kReasonTwit[] = "Twituser";
constexpr char kReasonSlow[] = "Zu niedriege Baudrate";
constexpr char kReasonNoRequest[] = "Event kein Request";
constexpr char kNoRequestConsole[] = "\nEvent kein Request...\n";

// How each refusal is sent: its template, its log reason and what the
// console shows first.
struct RefusalForm {
  Admission decision;
  std::string Settings::*template_path;
  const char* reason;
  const char* console;  // nothing when null
};

constexpr RefusalForm kRefusalForms[] = {
    {Admission::kTwit, &Settings::twittemplate, kReasonTwit, nullptr},
    {Admission::kSlow, &Settings::slowtemplate, kReasonSlow, nullptr},
    {Admission::kNoRequestTime, &Settings::noreqtemplate, kReasonNoRequest,
     kNoRequestConsole},
};

const RefusalForm& refusal_form(Admission decision) {
  for (const RefusalForm& form : kRefusalForms) {
    if (form.decision == decision) return form;
  }
  return kRefusalForms[0];  // every decision but kServed has its form
}

}  // namespace

int refuse_caller(Run& run, Admission decision) {
  const RefusalForm& form = refusal_form(decision);
  if (form.console != nullptr) console_write(form.console);
  new_packet_path(run);
  // A response list that cannot be opened only loses this line.
  append_response_line(run, run.packet.reply_packet_path,
                       ListedFile::kMadeForCall);
  write_reply_packet(run, run.settings.*form.template_path, false);
  write_log(run, LogCode::kPlain, form.reason);
  write_log(run, LogCode::kGammaEnd, "");
  report_held_back_file_errors(run);
  close_log(run);
  return exit_status(ExitCode::kRefused);
}
