// The index passes: every main index record tried against the requests.
#include "varnek/requests/index_scan.h"

#include <algorithm>
#include <span>
#include <string>

#include "common/text.h"
#include "varnek/run/fatal.h"
#include "varnek/run/run.h"

namespace {

constexpr int64_t kBytesPerKilobyte = 1000;
constexpr int64_t kSecondsPerMinute = 60;
constexpr int32_t kBitsPerCharacter = 10;
constexpr char kPasswordMark[] = " !";
constexpr std::size_t kPasswordMarkLength = 2;
// The scan's tables are as long as the request table they describe.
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

// Takes the request's password once: the text after " !" while request
// still holds one; a password taken before stays.
void take_password(Request& request) {
  int32_t mark = text_pos(request.request, kPasswordMark);
  if (mark == 0) return;
  std::size_t at = static_cast<std::size_t>(mark) - 1;
  request.password = request.request.substr(at + kPasswordMarkLength);
  cut_to(request.password, kMaxRequestPassword);
  request.request.erase(at);
}

}  // namespace

// One record being tried, with what the wildcard requests need made on
// first use.
struct IndexScan::ScanRecord {
  const char* bytes = nullptr;
  NameKey key;
  std::string_view name;
  // A "\" or ":" starts the 8.3 form later in the name, so that its lead
  // is not known from the first bytes.
  bool separated = false;
  FormLead lead;
  bool form_made = false;
  bool has_form = false;
  Form83 form;
};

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

bool cut_request(Request& request) {
  int32_t mark = text_pos(request.xrequest, kPasswordMark);
  if (mark > 0) {
    request.xrequest.erase(static_cast<std::size_t>(mark) - 1);
    return true;
  }
  std::size_t blank = request.xrequest.find(' ');
  if (blank == std::string::npos) return false;
  request.xrequest.erase(blank);
  std::size_t request_blank = request.request.find(' ');
  if (request_blank != std::string::npos) request.request.erase(request_blank);
  return true;
}

bool cd_pass_needed(const Run& run) {
  const std::vector<Request>& requests = run.tables.requests;
  if (requests.empty()) return false;
  for (const Request& request : requests) {
    if (still_unsent(request.outcome)) return true;
    if (is_wildcard_name(request.request)) return true;
  }
  return !run.settings.firstsend;
}

IndexScan::IndexScan(Run& run, const PassLimits& limits)
    : run_(run), limits_(limits) {
  std::size_t count = run.tables.requests.size();
  size_list(run, states_, count);
  size_list(run, pending_, count);
  if (!wildcards_.reset(count) || !plain_.reset(count)) {
    memory_error(run, kScanTag);
  }
  for (std::size_t k = 0; k < count; ++k) {
    // A request without a blank is never cut: it is settled before its
    // first try.
    states_[k].settled = run.tables.requests[k].xrequest.find(' ') == std::string::npos;
    describe(k);
  }
  rebuild();
}

void IndexScan::describe(std::size_t k) {
  const std::string& name = run_.tables.requests[k].xrequest;
  RequestState& state = states_[k];
  state.noreq = in_list(run_.settings.norequest, name);
  state.wildcard = is_wildcard_name(name);
  state.has_form = state.wildcard && make_form_83(name, state.form);
  state.has_key = !state.wildcard && text_name_key(name, state.key);
}

bool IndexScan::is_quiet(std::size_t k) const {
  const RequestState& state = states_[k];
  return state.settled && (!state.noreq || state.noreq_set);
}

// Sorts the requests into the lists again; the lists keep request order.
void IndexScan::rebuild() {
  pending_.clear();
  wildcards_.clear();
  gate_.clear();
  plain_.clear();
  for (std::size_t k = 0; k < states_.size(); ++k) {
    const RequestState& state = states_[k];
    uint32_t index = static_cast<uint32_t>(k);
    if (!is_quiet(k)) {
      pending_.push_back(index);
    } else if (state.noreq) {
      // Its NoReq is set; every later try sets it again.
    } else if (state.wildcard) {
      // A pattern without an 8.3 form matches nothing.
      if (state.has_form) {
        wildcards_.add(state.form, index);
        gate_.add_pattern(state.form);
      }
    } else if (state.has_key) {
      // A longer name than a record can hold matches nothing.
      plain_.add(state.key, index);
      gate_.add_plain(state.key);
    }
  }
  wildcards_.finish();
  changed_ = false;
}

// False only when the wildcard request cannot match the record: the
// first two characters of the forms differ where the pattern has no "?".
bool IndexScan::may_match(const PatternEntry& pattern, const ScanRecord& record) const {
  if (record.separated) return true;
  return lead_may_match(pattern, record.lead) &&
         name_part_may_match(states_[pattern.request].form, record.bytes + kMainNameAt);
}

bool IndexScan::matches(std::size_t k, ScanRecord& record) {
  const RequestState& state = states_[k];
  if (!state.wildcard) return run_.tables.requests[k].xrequest == record.name;
  if (!state.has_form) return false;
  if (!record.form_made) {
    record.has_form = make_form_83(record.name, record.form);
    record.form_made = true;
  }
  return record.has_form && forms_match(state.form, record.form);
}

IndexScan::TryResult IndexScan::try_request(ScanRecord& record, std::size_t k) {
  Request& request = run_.tables.requests[k];
  RequestState& state = states_[k];
  if (!state.settled) {
    if (cut_request(request)) describe(k);
    state.settled = request.xrequest.find(' ') == std::string::npos;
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
    request.request = request.xrequest;
    request.outcome = limit;
    return TryResult::kNextRecord;
  }
  if (run_.settings.firstsend && !state.wildcard &&
      !still_unsent(request.outcome)) {
    return TryResult::kNextRequest;
  }
  return send(record, k);
}

IndexScan::TryResult IndexScan::send(ScanRecord& record, std::size_t k) {
  Request& request = run_.tables.requests[k];
  request.outcome = RequestOutcome::kDone;
  take_password(request);
  TryResult after_send = states_[k].wildcard ? TryResult::kNextRequest
                                             : TryResult::kNextRecord;
  switch (send_indexed_file(run_, decode_main_record(record.bytes), request.password,
                            request.update)) {
    case SendState::kSent:
      ++run_.counters.files_sent;
      ++run_.counters.plain_files_sent;
      return after_send;
    case SendState::kMissing:
      request.outcome = RequestOutcome::kNotSend;
      return after_send;
    case SendState::kNotNewer:
      // Like a missing file: another area may hold a newer one.
      request.outcome = RequestOutcome::kNotNewer;
      return after_send;
    case SendState::kPasswordError:
      request.outcome = RequestOutcome::kPassErr;
      return TryResult::kNextRecord;
    case SendState::kAccessDenied:
      request.outcome = RequestOutcome::kNoAccess;
      return TryResult::kNextRecord;
  }
  return TryResult::kNextRecord;
}

// Tries the requests that can change anything for this record, in request
// order, until one ends the record: the pending ones, the wildcards whose
// pattern may match (by the lead of the name's 8.3 form, when it is known
// from the first bytes), and the plain ones of the record's name.
void IndexScan::visit(const char* bytes, bool separated) {
  ScanRecord record;
  record.bytes = bytes;
  record.key = field_name_key(bytes + kMainNameAt);
  record.name = std::string_view(bytes + kMainNameAt, record.key.length);
  record.separated = separated;
  std::span<const PatternEntry> own = wildcards_.all();
  std::span<const PatternEntry> open;
  if (!record.separated) {
    record.lead = form_lead(record.key);
    own = wildcards_.bucket(record.lead.first);
    open = wildcards_.open();
  }
  std::size_t p = 0;
  std::size_t a = 0;
  std::size_t b = 0;
  uint32_t plain = plain_.first(record.key);
  for (;;) {
    uint32_t pending = p < pending_.size() ? pending_[p] : kNoRequest;
    while (a < own.size() && !may_match(own[a], record)) ++a;
    uint32_t in_own = a < own.size() ? own[a].request : kNoRequest;
    while (b < open.size() && !may_match(open[b], record)) ++b;
    uint32_t in_open = b < open.size() ? open[b].request : kNoRequest;
    uint32_t k = std::min({pending, in_own, in_open, plain});
    if (k == kNoRequest) return;
    if (k == pending) {
      ++p;
    } else if (k == in_own) {
      ++a;
    } else if (k == in_open) {
      ++b;
    } else {
      plain = plain_.next(plain);
    }
    TryResult result = try_request(record, k);
    if (k == pending && is_quiet(k)) changed_ = true;
    if (result == TryResult::kNextRecord) return;
  }
}

// The first record of the block from position from on that the gate lets
// through, or the number of records. With patterns, the names that hold
// "\" or ":" are let through too, found in the same pass; separated tells
// whether the record's name is one of them.
std::size_t IndexScan::skip_records(std::string_view block, std::size_t from,
                                    bool& separated) const {
  const char* fields = block.data() + kMainNameAt;
  const std::size_t count = block.size() / kMainRecordSize;
  if (!gate_.has_patterns()) {
    separated = false;
    return gate_.first_meeting(fields, kMainRecordSize, from, count);
  }
  return gate_.first_meeting_or_separated(fields, from, count, separated);
}

void IndexScan::scan_block(std::string_view block) {
  const std::size_t count = block.size() / kMainRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    if (finished()) return;
    const char* bytes = block.data() + i * kMainRecordSize;
    // Whether the name holds "\" or ":" matters only to the wildcard
    // requests (all of them go into the gate).
    bool separated = false;
    if (pending_.empty()) {
      // Most records meet no request at all.
      i = skip_records(block, i, separated);
      if (i == count) return;
      bytes = block.data() + i * kMainRecordSize;
    } else if (!wildcards_.empty()) {
      separated = name_separated(bytes + kMainNameAt);
    }
    visit(bytes, separated);
    if (changed_) rebuild();
  }
}

void IndexScan::scan(MainIndexReader& reader) {
  // Once every request is quiet and none can match, the rest is not read.
  while (!finished()) {
    std::string_view block = reader.next_block();
    if (block.empty()) return;
    scan_block(block);
  }
}

void run_index_passes(Run& run, MainIndexReader& hd_index) {
  IndexScan scan(run, make_pass_limits(run));
  run.pass = IndexPass::kHardDisk;
  scan.scan(hd_index);
  hd_index.close();
  MainIndexReader cd_index;
  if (!cd_index.open(run.settings.cdmainindex)) return;
  if (!cd_pass_needed(run)) return;
  run.pass = IndexPass::kCd;
  scan.scan(cd_index);
  cd_index.close();
}
