// Mail, service and info requests: SENDDATEI, SENDMAIL, REQUESTMAIL, SERVICE.
#pragma once

#include <cstdint>
#include <string_view>

#include "varnek/records/request_tables.h"

struct Run;

// Puts every SENDDATEI file on the response list (LogCode::kSentSendDatei).
void send_fixed_files(Run& run);

// Sends every SENDMAIL file as a text packet "Info..." (LogCode::kSentSendMail).
void send_fixed_mails(Run& run);

// Sends the entry's text file (its target) as a text packet
// "Deine Anforderung...".
RequestOutcome serve_mail_request(Run& run, std::string_view special_name,
                                  std::string_view path);

// Checks that the service program exists and writes its report row.
RequestOutcome check_service(Run& run, std::string_view special_name,
                             std::string_view command);

// Runs the service program with the caller's address, the task number and
// the response list's path as its arguments (no shell).
void run_service(Run& run, std::string_view command);
