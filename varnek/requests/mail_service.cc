// Mail, service and info requests: SENDDATEI, SENDMAIL, REQUESTMAIL, SERVICE.
#include "varnek/requests/mail_service.h"

#include <string>
#include <vector>

#include "common/host/commands.h"
#include "common/host/files.h"
#include "common/host/path.h"
#include "common/text.h"
#include "varnek/config/config_entries.h"
#include "varnek/reply/packet.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/response_list.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kMailRowFormat[] = "%-12s %9i  %s -> %s\n";
constexpr char kServiceRowFormat[] = "%-12s            %s\n";

// Writes the text file as a packet of its own and announces it as a file
// made for this call; returns the packet's path.
std::string send_text_packet(Run& run, std::string_view subject,
                             std::string_view text_path) {
  write_text_packet(run, subject, text_path);
  const std::string& packet_path = run.packet.text_packet_path;
  append_response_line(run, packet_path, ListedFile::kMadeForCall);
  return packet_path;
}

// The caller's address as the service program gets it: the point that the
// reply packet split off is put back when it is not 0.
std::string service_caller_address(const Run& run) {
  if (run.session.caller_point == 0) return run.session.aka;
  return run.session.aka + "." + decimal_text(run.session.caller_point);
}

}  // namespace

void send_fixed_files(Run& run) {
  for (const std::string& entry : run.settings.senddatei) {
    std::string path = fixed_entry_path(entry);
    if (!can_open_for_reading(path)) {
      report_missing_file(run, path);
      continue;
    }
    append_response_line(run, path, ListedFile::kToSend);
    write_log(run, LogCode::kSentSendDatei, path);
  }
}

void send_fixed_mails(Run& run) {
  for (const std::string& entry : run.settings.sendmail) {
    std::string path = fixed_entry_path(entry);
    if (!can_open_for_reading(path)) {
      report_missing_file(run, path);
      continue;
    }
    std::string packet_path = send_text_packet(run, run.settings.textinfosubject, path);
    write_log(run, LogCode::kSentSendMail, packet_path);
  }
}

RequestOutcome serve_mail_request(Run& run, std::string_view special_name,
                                  std::string_view path) {
  if (!can_open_for_reading(path)) {
    report_missing_file(run, path);
    return RequestOutcome::kNotSend;
  }
  std::string packet_path = send_text_packet(run, run.settings.textmailsubject, path);
  write_log(run, LogCode::kSentRequestMail, packet_path);
  append_to_reply(run,
                  format_text(kMailRowFormat, run.settings.textmailname.c_str(), 0,
                              run.settings.textmailrow.c_str(),
                              std::string(special_name).c_str()));
  return RequestOutcome::kDone;
}

RequestOutcome check_service(Run& run, std::string_view special_name,
                             std::string_view command) {
  std::string name(special_name);
  // The whole command is the program's file name: a command with arguments
  // after the path names no file and is never available.
  if (!can_open_for_reading(command)) {
    report_missing_file(run, command);
    append_to_reply(
        run, format_text(kServiceRowFormat, name.c_str(),
                         run.settings.textserviceoff.c_str()));
    return RequestOutcome::kNotSend;
  }
  write_log(run, LogCode::kSentService, special_name);
  append_to_reply(run,
                  format_text(kServiceRowFormat, name.c_str(),
                              run.settings.textservicerow.c_str()));
  return RequestOutcome::kDone;
}

void run_service(Run& run, std::string_view command) {
  // Started directly with an argument vector, never through a shell: the
  // caller's address reaches the program as one argument, whatever it holds.
  std::vector<std::string> argv = {
      std::string(command),
      service_caller_address(run),
      decimal_text(run.task),
      absolute_path(host_path(run.session.responselist)),
  };
  // The program appends to the response list itself: the list is closed
  // while it runs and opened again after it. Its exit status is not looked
  // at.
  bool list_held = release_response_list(run);
  run_program(argv);
  if (list_held) reopen_response_list(run);
}
