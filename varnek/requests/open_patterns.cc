// The bound of a call's work: how many of its requests may be tried on every record.
#include "varnek/requests/open_patterns.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "varnek/requests/index_passes.h"
#include "varnek/run/run.h"
#include "varnek/scan/record_scan.h"

void refuse_open_patterns(Run& run) {
  const int32_t bound = run.settings.maxopenpatterns;
  if (bound <= 0) return;
  const std::vector<std::string>& norequest = run.settings.norequest;
  int32_t taken = 0;
  for (Request& request : run.tables.requests) {
    // A special name took it already.
    if (request.outcome != RequestOutcome::kNotSend) continue;
    // The name it would be matched by once its password and blanks are cut.
    Request cut = request;
    while (cut_request(cut)) {
    }
    if (!tried_on_every_record(cut.xrequest)) continue;
    // Refused by name on its first try, it costs no more.
    if (std::find(norequest.begin(), norequest.end(), cut.xrequest) != norequest.end()) {
      continue;
    }
    if (taken < bound) {
      ++taken;
      continue;
    }
    request.outcome = RequestOutcome::kMaxOpen;
    request.request = cut.request;
  }
}
