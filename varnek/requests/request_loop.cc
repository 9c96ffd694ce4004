// The request loop: request list, distinct requests, index passes, closing.
#include "varnek/requests/request_loop.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/host/console.h"
#include "common/host/text_file.h"
#include "common/index_records.h"
#include "common/text.h"
#include "varnek/records/macro_table.h"
#include "varnek/reply/packet.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/index_passes.h"
#include "varnek/requests/long_names.h"
#include "varnek/requests/mail_service.h"
#include "varnek/requests/report.h"
#include "varnek/requests/request_line.h"
#include "varnek/requests/name_passes.h"
#include "varnek/requests/open_patterns.h"
#include "varnek/requests/pass_files.h"
#include "varnek/requests/response_list.h"
#include "varnek/requests/set_opening.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/session/policy.h"

namespace {

constexpr std::size_t kRefusalNameWidth = 14;
constexpr int64_t kBytesPerKilobyte = 1000;
constexpr int64_t kSecondsPerMinute = 60;

constexpr char kHdIndexLogText[] = " 3 keine HD-Files?";

// The memory tag of the accepted lines, as the error report shows it.
constexpr char kLinesTag[] = "hmrequest";
constexpr char kRequestTag[] = "request";
constexpr char kRefusalTag[] = "vail";

// How a refused request is reported, by its outcome.
struct RefusalForm {
  RequestOutcome outcome;
  std::string Settings::*reason;
  LogCode log_code;
  const char* console;  // "%s": the finished line without its line end
};

constexpr RefusalForm kRefusalForms[] = {
    {RequestOutcome::kNotSend, &Settings::textfilenotfound, LogCode::kNotFound, "\nNotSend  %s"},
    {RequestOutcome::kMaxFiles, &Settings::textlimfiles, LogCode::kMaxFiles, "\nMaxFiles %s"},
    {RequestOutcome::kMaxKilo, &Settings::textlimkilob, LogCode::kMaxKilos, "\nMaxKilo  %s"},
    {RequestOutcome::kMaxMinit, &Settings::textlimminut, LogCode::kMaxMinit, "\nMaxMinit %s"},
    {RequestOutcome::kPassErr, &Settings::textpwerror, LogCode::kPasswordError, "\nPassErr  %s"},
    {RequestOutcome::kNoAccess, &Settings::textnoaccess, LogCode::kNoAccess, "\nNoAccess %s"},
    {RequestOutcome::kNoReq, &Settings::textnoreq, LogCode::kNoRequest, "\nNoReq    %s"},
    {RequestOutcome::kNotNewer, &Settings::textnotnewer, LogCode::kNotNewer, "\nNotNewer %s"},
    {RequestOutcome::kMaxOpen, &Settings::textlimopen, LogCode::kMaxOpen, "\nMaxOpen  %s"},
};

// A report that lost a part must not go out as if it were complete.
void append_or_fail(Run& run, std::string_view text) {
  if (!append_to_reply(run, text)) {
    fatal_file_error(run, FileError::kReplyPacket, run.packet.reply_packet_path);
  }
}

// Appends a kept line and its time to the accepted lines.
void keep_request_line(Run& run, std::string line, const UpdateTime& time) {
  grow_list(run, run.tables.accepted_lines, RequestLine(std::move(line), time), kLinesTag);
}

void read_request_list(Run& run) {
  TextReader list;
  if (!list.open(run.session.requestlist)) {
    fatal_file_error(run, FileError::kRequestList, run.session.requestlist);
  }
  // A long name with its password is longer than a classic line.
  std::size_t width = long_names_configured(run.settings) ? kMaxLongRequestLine
                                                          : kMaxRequestLine;
  std::string piece;
  std::string line;
  UpdateTime time;
  int64_t dropped = 0;
  while (list.read_piece(piece, width)) {
    if (!request_line_of(piece, line, time)) continue;
    if (run.tables.accepted_lines.size() < kMaxRequestLines) {
      keep_request_line(run, std::move(line), time);
    } else {
      ++dropped;
    }
  }
  list.close();
  if (dropped > 0) {
    write_log(run, LogCode::kMaxRequests, decimal_text(dropped) + " Zeilen verworfen");
  }
}

// The reply packet with VNHEADER (and the crazy hour), the request echo,
// the head of the sent-files table and the new response list.
void open_reply(Run& run) {
  new_packet_path(run);
  write_reply_packet(run, run.settings.vnheader, true);
  // The crazy template shows the scaled limits; the passes keep to them.
  if (run.crazy.in_force) {
    apply_crazy_hour(run);
    append_crazy_template(run);
  }
  {
    HeldLogLines held(run, LogCode::kFrec);
    for (const RequestLine& line : run.tables.accepted_lines) {
      write_log(run, LogCode::kFrec, without_password(line.text));
    }
  }
  append_or_fail(run, request_echo_text(run.settings, line_texts(run.tables.accepted_lines)) +
                          sent_table_head_text(run.settings));
  create_response_list(run);
}

const RefusalForm* refusal_form(RequestOutcome outcome) {
  for (const RefusalForm& form : kRefusalForms) {
    if (form.outcome == outcome) return &form;
  }
  return nullptr;
}

// One line of the refusal list per request that was not served.
void make_refusal_list(Run& run) {
  // Names found nowhere come by the dozen in a long request list.
  HeldLogLines held(run, LogCode::kNotFound);
  for (Request& request : run.tables.requests) {
    const RefusalForm* form = refusal_form(request.outcome);
    if (form == nullptr) continue;  // served
    // a quoted name is shown whole; its password was never part of it
    if (!request.quoted) request.report_name = std::string(without_password(request.report_name));
    std::string line = request.report_name;
    // A long name and its reason must not run together.
    bool keep_blank =
        long_names_configured(run.settings) && line.size() >= kRefusalNameWidth;
    if (line.size() < kRefusalNameWidth) line.resize(kRefusalNameWidth, ' ');
    write_log(run, form->log_code, line);
    if (keep_blank) line += ' ';
    line += run.settings.*form->reason;
    // The line and its line end fit the list's field.
    cut_to(line, kMaxRefusalLine - 1);
    console_write(format_text(form->console, line.c_str()));
    grow_list(run, run.tables.refusals, line + "\n", kRefusalTag);
  }
}

void set_closing_values(Run& run) {
  const Counters& counters = run.counters;
  const RequestTables& tables = run.tables;
  int64_t rate = make_pass_limits(run).rate;
  // Below 10 bits per second there is no rate to divide by: one minute.
  int64_t minutes = rate > 0 ? counters.total_bytes_sent / rate / kSecondsPerMinute : 1;
  if (minutes < 1) minutes = 1;
  int64_t not_sent = static_cast<int64_t>(tables.special_failures.size() +
                                          tables.refusals.size());
  set_macro_value(run.macros, kEsFiles, decimal_text(counters.files_sent));
  set_macro_value(run.macros, kNoFiles, decimal_text(not_sent));
  set_macro_value(run.macros, kEsKilob,
                  decimal_text(counters.total_bytes_sent / kBytesPerKilobyte));
  set_macro_value(run.macros, kEsMinut, decimal_text(minutes));
}

void close_reply(Run& run) {
  std::string section =
      refusal_section_text(run.settings, run.tables.refusals, run.tables.special_failures);
  if (!section.empty()) {
    append_or_fail(run, section);
    write_not_found_text(run);
  }
  write_footer(run);
}

}  // namespace

void accept_request_line(Run& run, std::string_view raw_line) {
  std::string line;
  UpdateTime time;
  if (request_line_of(raw_line, line, time)) keep_request_line(run, std::move(line), time);
}

void build_distinct_requests(Run& run) {
  std::vector<Request>& requests = run.tables.requests;
  // The requests so far, looked up by hash: a long request list costs time
  // in proportion to its length, not to its square.
  std::unordered_set<std::string> taken;
  for (const Request& request : requests) taken.insert(request.match_name);
  for (const RequestLine& accepted : run.tables.accepted_lines) {
    const std::string& line = accepted.text;
    if (line.empty()) continue;
    bool is_new = false;
    GrowingList growing(kRequestTag);
    try {
      is_new = taken.insert(line).second;
    } catch (...) {
      memory_error(run, kRequestTag);
    }
    if (!is_new) continue;
    Request request = request_of_line(line);
    // Lines that differ only in their time are one request, with the
    // time of the first.
    request.update = accepted.time;
    grow_list(run, requests, std::move(request), kRequestTag);
  }
}

void process_requests(Run& run) {
  read_request_list(run);
  build_distinct_requests(run);
  MainIndexReader hd_index;
  {
    // The rest of the set is opened with its main index under the set's
    // lock, so that the pass reads one set whole, old or new.
    SetOpening set(run, run.settings.hd.main_index);
    if (!set.readable()) fatal_exit(run);
    if (!hd_index.open(run.settings.hd.main_index)) {
      fatal_file_error(run, FileError::kHdIndex, run.settings.hd.main_index, kHdIndexLogText);
    }
    run.pass = IndexSet::kHardDisk;
    open_pass_index_files(run);
    load_pass_long_names(run, IndexSet::kHardDisk);
  }
  open_reply(run);
  if (!run.settings.senddatei.empty()) send_fixed_files(run);
  if (!run.settings.sendmail.empty()) send_fixed_mails(run);
  serve_special_names(run);
  refuse_open_patterns(run);
  run_index_passes(run, hd_index);
  make_refusal_list(run);
  set_closing_values(run);
  close_reply(run);
  // Every line is written: the list held since open_reply is closed.
  release_response_list(run);
}
