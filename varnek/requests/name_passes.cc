// The three passes of special names: MAGIC (and the magic folder), REQUESTMAIL, SERVICE.
#include "varnek/requests/name_passes.h"

#include <cstddef>
#include <string>
#include <vector>

#include "common/host/console.h"
#include "common/text.h"
#include "varnek/config/magic_folder.h"
#include "varnek/requests/magic.h"
#include "varnek/requests/mail_service.h"
#include "varnek/requests/request_line.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

constexpr char kSpecialFailureFormat[] = "%-12s  %s\n";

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

// The first distinct request whose name, without a password part, is the
// special name; requests.size() when there is none.
std::size_t find_request(const Run& run, const std::string& name) {
  const std::vector<Request>& requests = run.tables.requests;
  for (std::size_t k = 0; k < requests.size(); ++k) {
    const Request& request = requests[k];
    std::string_view asked =
        request.quoted ? std::string_view(request.match_name) : without_password(request.match_name);
    if (asked == name) return k;
  }
  return requests.size();
}

// Takes the password from the request text, or none, in which case the
// request is cut before its first blank. An entry's password is cut to the
// same width, so that every entry password can be given.
std::string take_request_password(Request& request) {
  if (request.quoted) return request.password;
  if (has_password(request.report_name)) return take_password(request.report_name);
  std::size_t blank = request.report_name.find(' ');
  if (blank != std::string::npos) request.report_name.erase(blank);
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
  bool wildcard = split.shown.find_first_of("*?") != std::string::npos;
  MagicResult result = wildcard ? serve_magic_wildcard(run, split.name, split.target)
                                : serve_magic_file(run, split.name, split.target);
  if (result.state == RequestOutcome::kDone) {
    run.counters.files_sent += result.files;
    return;
  }
  add_special_failure(run, split.name, run.settings.textmagicmissing, kMagicFailureTag);
  console_write(format_text("\nMagic ?? %s", split.name.c_str()));
}

void serve_mail(Run& run, const SpecialEntry& split) {
  RequestOutcome state = serve_mail_request(run, split.name, split.target);
  if (state == RequestOutcome::kDone) return;
  add_special_failure(run, split.name, run.settings.textmailmissing, kMailMissingTag);
  console_write(format_text("\nReqMail? %s", split.name.c_str()));
}

// check_service writes the row either way; a present program is run and
// counts as one file sent.
void serve_service(Run& run, const SpecialEntry& split) {
  std::string_view command = split.target;
  if (check_service(run, split.name, command) != RequestOutcome::kDone) return;
  run_service(run, command);
  ++run.counters.files_sent;
}

// Takes the first distinct request that the entry's name matches for it:
// the request is served by this entry whatever follows. True when it is to
// be served; false when none matches or its password is wrong.
bool claim_request(Run& run, const PassForm& form, const SpecialEntry& split) {
  std::size_t k = find_request(run, split.name);
  if (k == run.tables.requests.size()) return false;
  Request& request = run.tables.requests[k];
  console_write(format_text(form.matched_console, split.shown.c_str()));
  request.outcome = RequestOutcome::kDone;
  request.match_name = kServedMarker;
  request.password = take_request_password(request);
  if (!split.password.empty() && split.password != request.password) {
    add_special_failure(run, split.name, run.settings.textpwerror,
                        form.password_tag);
    write_log(run, LogCode::kPasswordError, split.name);
    console_write(format_text("\nPassErr  %s", split.name.c_str()));
    return false;
  }
  return true;
}

// Offers one entry to the requests; it serves at most the first that
// matches.
void offer_entry(Run& run, const PassForm& form, const std::string& text) {
  SpecialEntry split;
  bool split_ok = form.pass == Pass::kService ? service_entry_of(text, split)
                                              : special_entry_of(text, split);
  if (!split_ok || !claim_request(run, form, split)) return;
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

// Serves a magic of the folder: every target it names, as a MAGIC entry
// serves its one; any target missing names the magic as not available.
void serve_folder_magic(Run& run, const FolderMagic& magic) {
  bool missing = false;
  for (const std::string& target : magic.targets) {
    MagicResult result = folder_target_is_pattern(magic, target)
                             ? serve_magic_wildcard(run, magic.name, target)
                             : serve_magic_file(run, magic.name, target);
    if (result.state == RequestOutcome::kDone) {
      run.counters.files_sent += result.files;
    } else {
      missing = true;
    }
  }
  if (magic.targets.empty()) missing = true;
  if (!missing) return;
  add_special_failure(run, magic.name, run.settings.textmagicmissing, kMagicFailureTag);
  console_write(format_text("\nMagic ?? %s", magic.name.c_str()));
}

// The files of the magic folder after the MAGIC entries, which so win over
// a file of the same name. A file is read only when a request names it.
void offer_folder_magics(Run& run) {
  const std::string& folder = run.settings.ordnermagic;
  std::vector<std::string> files;
  bool more = false;
  if (folder.empty() || !list_magic_folder(folder, files, more)) return;
  for (const std::string& file : files) {
    SpecialEntry split;
    split.name = file;
    text_upper(split.name);
    if (find_request(run, split.name) == run.tables.requests.size()) continue;
    FolderMagic magic;
    if (read_folder_magic(folder, file, magic) != FolderFileRead::kRead) continue;
    split.shown = split.name + " " + folder_file_text(folder, file);
    split.password = magic.password;
    if (claim_request(run, kPasses[0], split)) serve_folder_magic(run, magic);
  }
}

}  // namespace

void serve_special_names(Run& run) {
  for (const PassForm& form : kPasses) {
    for (const std::string& text : run.settings.*form.entries) {
      offer_entry(run, form, text);
    }
    if (form.pass == Pass::kMagic) offer_folder_magics(run);
  }
}
