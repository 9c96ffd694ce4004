// The index passes: every main index record tried against the requests.
#include "varnek/requests/index_passes.h"

#include <algorithm>
#include <string>

#include "common/text.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/indexed_send.h"
#include "varnek/requests/request_line.h"
#include "varnek/requests/long_names.h"
#include "varnek/requests/open_patterns.h"
#include "varnek/requests/pass_files.h"
#include "varnek/requests/response_list.h"
#include "varnek/requests/set_opening.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/scan/index_walk.h"
#include "varnek/scan/name_forms.h"
#include "varnek/scan/record_scan.h"

namespace {

constexpr int64_t kBytesPerKilobyte = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int32_t kBitsPerCharacter = 10;
// The scan's tables are as long as the request table they describe; the
// memory error names them by this tag.
constexpr char kScanTag[] = "xrequest";

bool in_list(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Sizes the lists of the scan once; running out of memory here is the same
// memory error as for the request tables.
template <typename T>
void size_list(Run& run, std::vector<T>& list, std::size_t size) {
  try {
    list.assign(size, T{});
    list.reserve(size);
  } catch (...) {
    memory_error(run, kScanTag);
  }
}

// Takes the request's password once, while its text still holds one; a
// password taken before stays, as does a quoted request's.
void take_request_password(Request& request) {
  if (request.quoted) return;
  if (has_password(request.report_name)) request.password = take_password(request.report_name);
}

}  // namespace

PassLimits make_pass_limits(const Run& run) {
  PassLimits limits;
  limits.files = run.call.limits.files;
  limits.kilobytes = run.call.limits.kilobytes;
  limits.seconds = int64_t{run.call.limits.minutes} * kSecondsPerMinute;
  limits.rate = run.session.baud / kBitsPerCharacter;
  return limits;
}

RequestOutcome crossed_limit(const Counters& counters, const PassLimits& limits) {
  if (counters.plain_files_sent + 1 > limits.files) return RequestOutcome::kMaxFiles;
  if (counters.plain_bytes_sent / kBytesPerKilobyte > limits.kilobytes) {
    return RequestOutcome::kMaxKilo;
  }
  // A caller below 10 bits per second never reaches the time limit.
  if (limits.rate > 0 && counters.plain_bytes_sent / limits.rate > limits.seconds) {
    return RequestOutcome::kMaxMinit;
  }
  return RequestOutcome::kDone;
}

bool cd_pass_needed(const Run& run) {
  const std::vector<Request>& requests = run.tables.requests;
  if (requests.empty()) return false;
  for (const Request& request : requests) {
    if (request.outcome == RequestOutcome::kMaxOpen) continue;  // tried nowhere
    if (still_unsent(request.outcome)) return true;
    if (is_wildcard_name(request.report_name)) return true;
  }
  return !run.settings.firstsend;
}

namespace {

// The rules of the request loop for one record of the passes over the
// main indexes, applied to the requests that the scan gives for it: cuts,
// NOREQUEST, limits, FIRSTSEND, the outcomes and the call's bound. The
// walk (varnek/scan/index_walk) decides which records are read; the state
// carries over from the hard-disk pass to the CD pass.
class IndexPassRules : public RecordVisitor, public LongNameRecords {
 public:
  IndexPassRules(Run& run, const PassLimits& limits);

  // Walks the open main index in the pass that run.pass names.
  void scan(MainIndexReader& reader);
  bool visit(ScanRecord& record) override;
  void ahead(const char* record) override {
    will_need_pass_description(run_, decode_main_record(record).desc_no);
  }

  // The records with a long name, as the walk asks for them.
  bool done() const override { return long_names_.done(); }
  std::size_t next_from(std::size_t first) override { return long_names_.next_from(first); }
  bool needed(std::size_t first) override;
  void visit_long(const char* bytes, std::size_t number) override;

 private:
  struct RequestState {
    bool settled = false;    // a further cut changes nothing
    bool noreq = false;      // match_name stands in NOREQUEST
    bool noreq_set = false;  // and a try has set the outcome NoReq
    bool refused = false;    // beyond the call's bound: never tried
  };
  enum class TryResult { kNextRequest, kNextRecord };

  void describe(std::size_t k);
  ScanRole role(std::size_t k) const;
  TryResult try_request(ScanRecord& record, std::size_t k);
  bool matches(std::size_t k, ScanRecord& record);
  TryResult send(ScanRecord& record, std::size_t k);
  void set_role(std::size_t k);
  void start_long_names();
  void take_refusals();

  Run& run_;
  PassLimits limits_;
  std::vector<RequestState> states_;
  RecordScan scan_;
  LongNameMatches long_names_;    // the long names of the pass
  OpenPatternBound open_bound_;   // what is left of the call's bound, over both passes
  // While a record with a long name is tried: the name as written and
  // upper-cased.
  bool long_record_ = false;
  std::string long_name_;
  std::string long_key_;
  // The requests still tried on every record, in request order (some may
  // have left that role since), and those a long-named record is tried on.
  std::vector<uint32_t> every_record_;
  std::vector<uint32_t> long_candidates_;
};

IndexPassRules::IndexPassRules(Run& run, const PassLimits& limits)
    : run_(run), limits_(limits) {
  std::size_t count = run.tables.requests.size();
  size_list(run, states_, count);
  if (!scan_.reset(count)) memory_error(run, kScanTag);
  for (std::size_t k = 0; k < count; ++k) {
    // A request without a blank is never cut: it is settled before its
    // first try.
    states_[k].settled = request_settled(run.tables.requests[k]);
    states_[k].refused = run.tables.requests[k].outcome == RequestOutcome::kMaxOpen;
    describe(k);
  }
  open_bound_.start(run);
}

void IndexPassRules::describe(std::size_t k) {
  const std::string& name = run_.tables.requests[k].match_name;
  states_[k].noreq = in_list(run_.settings.norequest, name);
  scan_.describe(k, name);
  scan_.set_role(k, role(k));
}

// A request is tried on every record while a try changes it without a
// match (a cut, or its NoReq outcome still to be set); one in NOREQUEST
// whose outcome is set changes with no further try; the others change only
// when they match.
ScanRole IndexPassRules::role(std::size_t k) const {
  const RequestState& state = states_[k];
  if (state.refused) return ScanRole::kNoRecord;
  if (!state.settled || (state.noreq && !state.noreq_set)) return ScanRole::kEveryRecord;
  return state.noreq ? ScanRole::kNoRecord : ScanRole::kByName;
}

IndexPassRules::TryResult IndexPassRules::try_request(ScanRecord& record, std::size_t k) {
  Request& request = run_.tables.requests[k];
  RequestState& state = states_[k];
  if (state.refused) return TryResult::kNextRequest;
  if (!state.settled) {
    if (cut_request(request)) describe(k);
    state.settled = request_settled(request);
  }
  if (state.noreq) {
    request.outcome = RequestOutcome::kNoReq;
    state.noreq_set = true;
    return TryResult::kNextRequest;
  }
  if (!matches(k, record)) return TryResult::kNextRequest;
  RequestOutcome limit = crossed_limit(run_.counters, limits_);
  if (limit != RequestOutcome::kDone) {
    // The file that crossed a limit was sent; this one is refused.
    request.report_name = request.match_name;
    request.outcome = limit;
    return TryResult::kNextRecord;
  }
  if (run_.settings.firstsend && !scan_.is_wildcard(k) &&
      !still_unsent(request.outcome)) {
    return TryResult::kNextRequest;
  }
  return send(record, k);
}

// A record with a long name is matched by it alone.
bool IndexPassRules::matches(std::size_t k, ScanRecord& record) {
  if (long_record_) {
    return matches_long_name(run_.tables.requests[k].match_name, long_key_);
  }
  return scan_.matches(k, record);
}

IndexPassRules::TryResult IndexPassRules::send(ScanRecord& record, std::size_t k) {
  Request& request = run_.tables.requests[k];
  request.outcome = RequestOutcome::kDone;
  take_request_password(request);
  TryResult after_send = scan_.is_wildcard(k) ? TryResult::kNextRequest
                                              : TryResult::kNextRecord;
  std::string_view long_name;
  if (long_record_) long_name = long_name_;
  RequestOutcome sent = send_indexed_file(run_, decode_main_record(record.bytes),
                                          request.password, request.update, long_name);
  if (sent == RequestOutcome::kDone) {
    ++run_.counters.files_sent;
    ++run_.counters.plain_files_sent;
    return after_send;
  }
  request.outcome = sent;
  // A missing file, or one not newer, may be found (newer) in another area;
  // a password or access refusal ends the record.
  return still_unsent(sent) ? after_send : TryResult::kNextRecord;
}

// Tries the requests the scan gives for this record, in request order,
// until one ends the record.
bool IndexPassRules::visit(ScanRecord& record) {
  RecordScan::Candidates candidates = scan_.candidates(record);
  for (uint32_t k = candidates.next(); k != kNoRequest; k = candidates.next()) {
    TryResult result = try_request(record, k);
    set_role(k);
    if (result == TryResult::kNextRecord) break;
  }
  return true;
}

// The scan and the long names learn a request's role after each try.
void IndexPassRules::set_role(std::size_t k) {
  ScanRole now = role(k);
  scan_.set_role(k, now);
  if (now == ScanRole::kByName) long_names_.by_name(k);
}

// The pass's long names start with the requests tried by name so far
// looked up, and those still tried on every record noted. The lookups come
// before the first record: a request the call's bound refuses for its long
// names is then tried on no record of the pass.
void IndexPassRules::start_long_names() {
  long_names_.start(run_, states_.size(), open_bound_);
  every_record_.clear();
  for (std::size_t k = 0; k < states_.size(); ++k) {
    ScanRole now = role(k);
    if (now == ScanRole::kByName) long_names_.by_name(k);
    if (now == ScanRole::kEveryRecord) every_record_.push_back(static_cast<uint32_t>(k));
  }
  needed(1);
}

// Whether a long name from record first on can still meet a request; the
// lookups this makes may refuse some.
bool IndexPassRules::needed(std::size_t first) {
  bool needed = long_names_.needed(first);
  take_refusals();
  return needed;
}

// A request refused by the call's bound while its long names were looked
// up is tried no more, in this pass or the next; its outcome is MaxOpen.
void IndexPassRules::take_refusals() {
  for (uint32_t k : long_names_.refused()) {
    states_[k].refused = true;
    scan_.set_role(k, ScanRole::kNoRecord);
  }
}

// A record with a long-name entry is tried, in request order, on the
// requests still tried on every record and on those whose name or pattern
// matches its long name: the scan knows only the name its main record
// holds. No other request can change by a try on it.
void IndexPassRules::visit_long(const char* bytes, std::size_t number) {
  long_candidates_.clear();
  std::erase_if(every_record_, [&](uint32_t k) { return role(k) != ScanRole::kEveryRecord; });
  long_candidates_ = every_record_;
  std::string key = long_name_key(long_names_.name());
  long_names_.matching(number, key, long_candidates_);
  take_refusals();
  if (long_candidates_.empty()) return;
  std::sort(long_candidates_.begin(), long_candidates_.end());
  long_candidates_.erase(std::unique(long_candidates_.begin(), long_candidates_.end()),
                         long_candidates_.end());
  ScanRecord record;
  record.bytes = bytes;
  long_record_ = true;
  long_name_.assign(long_names_.name());
  long_key_ = std::move(key);
  for (uint32_t k : long_candidates_) {
    TryResult result = try_request(record, k);
    set_role(k);
    if (result == TryResult::kNextRecord) break;
  }
  long_record_ = false;
}

void IndexPassRules::scan(MainIndexReader& reader) {
  start_long_names();
  walk_main_index(reader, scan_, *this, *this,
                  index_set_paths(run_.settings, run_.pass).name_index);
}

// Writes the lines and rows held so far and goes on holding.
void write_what_is_held(Run& run) {
  flush_log(run);
  write_held_response_lines(run);
  write_held_reply_rows(run);
  hold_response_lines(run);
  hold_reply_rows(run);
}

// The hard-disk pass and, when it is needed, the CD pass.
void run_passes(Run& run, MainIndexReader& hd_index) {
  IndexPassRules loop(run, make_pass_limits(run));
  // The sent files of a pass come by the hundred.
  HeldLogLines held(run, LogCode::kSent);
  run.pass = IndexSet::kHardDisk;
  loop.scan(hd_index);
  hd_index.close();
  close_pass_index_files(run);
  if (!cd_pass_needed(run)) return;
  // The lock of the CD set may be waited for: what the hard-disk pass
  // holds goes out first, so that a call killed meanwhile loses no more
  // than the lines of its last second.
  write_what_is_held(run);
  MainIndexReader cd_index;
  {
    // The CD set is opened whole under its lock; one that is not to be read
    // is reported and left out, as a missing one is.
    SetOpening set(run, run.settings.cd.main_index);
    if (!set.readable() || !cd_index.open(run.settings.cd.main_index)) return;
    run.pass = IndexSet::kCd;
    open_pass_index_files(run);
    load_pass_long_names(run, IndexSet::kCd);
  }
  loop.scan(cd_index);
  cd_index.close();
  close_pass_index_files(run);
}

}  // namespace

void run_index_passes(Run& run, MainIndexReader& hd_index) {
  // Their lines in the response list and their rows in the report too.
  hold_response_lines(run);
  hold_reply_rows(run);
  run_passes(run, hd_index);
  write_held_response_lines(run);
  write_held_reply_rows(run);
}
