// The bound of a call's work: how many of its requests may be tried on every record.
#include "varnek/requests/open_patterns.h"

#include <algorithm>
#include <string>

#include "varnek/requests/index_passes.h"
#include "varnek/requests/request_line.h"
#include "varnek/run/run.h"
#include "varnek/scan/record_scan.h"

namespace {

// The request as a try cuts it: without its password and what follows a
// blank.
Request cut_form(const Request& request) {
  Request cut = request;
  while (cut_request(cut)) {
  }
  return cut;
}

// Whether a request still to be tried holds a count of the bound.
bool holds_count(const Run& run, const Request& request, const Request& cut) {
  // A special name took it already.
  if (request.outcome != RequestOutcome::kNotSend) return false;
  if (!counted_before_passes(run, cut.match_name)) return false;
  // Refused by name on its first try, it costs no more.
  const std::vector<std::string>& norequest = run.settings.norequest;
  return std::find(norequest.begin(), norequest.end(), cut.match_name) == norequest.end();
}

}  // namespace

bool counted_before_passes(const Run& run, std::string_view name) {
  if (tried_on_every_record(name)) return true;
  return long_names_configured(run.settings) && !name.empty() &&
         (name.front() == '*' || name.front() == '?');
}

void refuse_open_patterns(Run& run) {
  const int32_t bound = run.settings.maxopenpatterns;
  if (bound <= 0) return;
  int32_t taken = 0;
  for (Request& request : run.tables.requests) {
    Request cut = cut_form(request);
    if (!holds_count(run, request, cut)) continue;
    if (taken < bound) {
      ++taken;
      continue;
    }
    request.outcome = RequestOutcome::kMaxOpen;
    request.report_name = cut.report_name;
  }
}

void OpenPatternBound::start(const Run& run) {
  const int32_t bound = run.settings.maxopenpatterns;
  unbounded_ = bound <= 0;
  counted_.assign(run.tables.requests.size(), false);
  left_ = bound;
  if (unbounded_) return;
  for (const Request& request : run.tables.requests) {
    if (left_ > 0 && holds_count(run, request, cut_form(request))) --left_;
  }
}

bool OpenPatternBound::take(const Run& run, std::size_t k) {
  if (counted_[k]) return true;
  // Let through before the passes, it holds its count already.
  if (!unbounded_ && !counted_before_passes(run, run.tables.requests[k].match_name)) {
    if (left_ == 0) return false;
    --left_;
  }
  counted_[k] = true;
  return true;
}
