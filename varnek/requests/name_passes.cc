// The three passes of special names: MAGIC, REQUESTMAIL, SERVICE.
#include "varnek/requests/name_passes.h"

#include <cstddef>
#include <string>
#include <vector>

#include "common/host/console.h"
#include "common/text.h"
#include "varnek/requests/magic.h"
#include "varnek/requests/mail_service.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kPasswordMark[] = " !";
constexpr std::size_t kPasswordMarkLength = 2;
// An entry's password is compared with a request's, so both are cut to the
// same width: a wider entry password could never be given.
constexpr std::size_t kMaxSpecialPassword = kMaxRequestPassword;
constexpr char kSpecialFailureFormat[] = "%-12s  %s\n";

constexpr char kMagicMissingText[] = "MagicFile z.Zt. nicht vorhanden";
constexpr char kMailMissingText[] = "Mail-Text z.Zt. nicht verfuegbar";

// Tags of the special failure list for the memory error, by what failed.
constexpr char kMagicFailureTag[] = "magicfehlt";  // magic and service passes
constexpr char kMailMissingTag[] = "RMail feht";
constexpr char kMailPasswordTag[] = "RMailfehlt";

enum class Pass { kMagic, kRequestMail, kService };

// What differs between the three passes.
struct PassForm {
  Pass pass;
  std::vector<std::string> Settings::*entries;
  const char* matched_console;  // "%s": the entry without its password
  const char* password_tag;     // memory tag of a password refusal
};

constexpr PassForm kPasses[] = {
    {Pass::kMagic, &Settings::magic, "\nMagic    %s", kMagicFailureTag},
    {Pass::kRequestMail, &Settings::requestmail, "\nReqMail  %s",
     kMailPasswordTag},
    {Pass::kService, &Settings::service, "\nService  %s", kMagicFailureTag},
};

// One configured entry, split for serving.
struct SpecialEntry {
  int32_t blank_pos = 0;  // 1-based position of the first blank
  std::string name;       // the special name
  std::string entry;      // the entry without its password part
  std::string password;   // the entry's password, empty for none
};

// Cuts text before the first " !" and returns what stands after it (empty
// when there is no " !").
std::string split_password(std::string& text) {
  int32_t mark = text_pos(text, kPasswordMark);
  if (mark == 0) return std::string();
  std::string password =
      text.substr(static_cast<std::size_t>(mark) - 1 + kPasswordMarkLength);
  text.erase(static_cast<std::size_t>(mark) - 1);
  return password;
}

// Splits an entry; false for an entry without a blank, which has neither a
// special name nor a target and so serves no request.
bool split_entry(std::string_view text, SpecialEntry& split) {
  split.blank_pos = text_pos(text, " ");
  if (split.blank_pos == 0) return false;
  split.name = text_left(text, split.blank_pos - 1);
  split.entry = std::string(text);
  bool has_password = text_pos(split.entry, kPasswordMark) > 0;
  split.password = split_password(split.entry);
  cut_to(split.password, kMaxSpecialPassword);
  // "NAME TARGET  !PW" names TARGET, as a service entry names its program.
  if (has_password) text_rtrim(split.entry);
  return true;
}

// The first distinct request whose name, without a password part, is the
// special name; requests.size() when there is none.
std::size_t find_request(const Run& run, const std::string& name) {
  const std::vector<Request>& requests = run.tables.requests;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    std::string candidate = requests[k].xrequest;
    split_password(candidate);
    if (candidate == name) return k;
  }
  return requests.size();
}

// Takes the password from the request text: after " !", or none, in which
// case the request is cut before its first blank.
std::string take_request_password(Request& request) {
  if (text_pos(request.request, kPasswordMark) > 0) {
    std::string password = split_password(request.request);
    cut_to(password, kMaxRequestPassword);
    return password;
  }
  int32_t blank = text_pos(request.request, " ");
  if (blank > 0) request.request.erase(static_cast<std::size_t>(blank) - 1);
  return std::string();
}

void add_special_failure(Run& run, const std::string& name,
                         const std::string& reason, const char* tag) {
  std::string line =
      format_text(kSpecialFailureFormat, name.c_str(), reason.c_str());
  // The line keeps its line end when it is cut to its field.
  if (line.size() > kMaxSpecialFailureLine) {
    line.erase(kMaxSpecialFailureLine - 1);
    line += '\n';
  }
  grow_list(run, run.tables.special_failures, std::move(line), tag);
}

void serve_magic(Run& run, const SpecialEntry& split) {
  bool wildcard = split.entry.find_first_of("*?") != std::string::npos;
  MagicResult result =
      wildcard
          ? serve_magic_wildcard(run, split.blank_pos, split.name, split.entry)
          : serve_magic_file(run, split.blank_pos, split.name, split.entry);
  if (result.state == SendState::kSent) {
    run.counters.files_sent += result.files;
    return;
  }
  add_special_failure(run, split.name, kMagicMissingText, kMagicFailureTag);
  console_write(format_text("\nMagic ?? %s", split.name.c_str()));
}

void serve_mail(Run& run, const SpecialEntry& split) {
  SendState state =
      serve_mail_request(run, split.blank_pos, split.name, split.entry);
  if (state == SendState::kSent) return;
  add_special_failure(run, split.name, kMailMissingText, kMailMissingTag);
  console_write(format_text("\nReqMail? %s", split.name.c_str()));
}

// check_service writes the row either way; a present program is run and
// counts as one file sent.
void serve_service(Run& run, const SpecialEntry& split) {
  std::string_view command = split.entry;
  if (check_service(run, split.name, command) != SendState::kSent) return;
  run_service(run, command);
  ++run.counters.files_sent;
}

// A service entry's command is its text from the first blank on, and its
// password is taken from the command; the program is checked and started
// with blanks cut from both ends of what is left, so "X  !PW" names X.
void split_service_command(const std::string& text, SpecialEntry& split) {
  split.entry =
      text_mid(text, split.blank_pos, static_cast<int32_t>(text.size()));
  text_trim(split.entry);
  split.password = split_password(split.entry);
  cut_to(split.password, kMaxSpecialPassword);
  text_trim(split.entry);
}

// Offers one entry to the requests; it serves at most the first that
// matches.
void offer_entry(Run& run, const PassForm& form, const std::string& text) {
  SpecialEntry split;
  if (!split_entry(text, split)) return;
  std::size_t k = find_request(run, split.name);
  if (k == run.tables.requests.size()) return;
  Request& request = run.tables.requests[k];
  console_write(format_text(form.matched_console, split.entry.c_str()));
  request.outcome = RequestOutcome::kDone;
  request.xrequest = kServedMarker;
  if (form.pass == Pass::kService) split_service_command(text, split);

  request.password = take_request_password(request);
  if (!split.password.empty() && split.password != request.password) {
    add_special_failure(run, split.name, run.settings.textpwerror,
                        form.password_tag);
    write_log(run, LogCode::kPasswordError, split.name);
    console_write(format_text("\nPassErr  %s", split.name.c_str()));
    return;
  }
  switch (form.pass) {
    case Pass::kMagic:
      serve_magic(run, split);
      break;
    case Pass::kRequestMail:
      serve_mail(run, split);
      break;
    case Pass::kService:
      serve_service(run, split);
      break;
  }
}

}  // namespace

void serve_special_names(Run& run) {
  for (const PassForm& form : kPasses) {
    for (const std::string& text : run.settings.*form.entries) {
      offer_entry(run, form, text);
    }
  }
}
