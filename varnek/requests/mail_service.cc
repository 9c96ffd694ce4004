// Placeholder until mail and service requests land.
#include "varnek/requests/mail_service.h"
#include "varnek/run/run.h"
void send_fixed_files(Run&) {}
void send_fixed_mails(Run&) {}
SendState serve_mail_request(Run&, int32_t, std::string_view, std::string_view) { return SendState::kMissing; }
SendState check_service(Run&, std::string_view, std::string_view) { return SendState::kMissing; }
void run_service(Run&, std::string_view) {}
