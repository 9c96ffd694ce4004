// The index passes: every main index record tried against the requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/index_records.h"
#include "varnek/requests/index_lookup.h"
#include "varnek/scan/name_key.h"
#include "varnek/scan/scan_tables.h"
#include "varnek/requests/request_tables.h"

struct Counters;
struct Run;

// The three limits of the passes in the units they are checked in.
struct PassLimits {
  int64_t files = 0;
  int64_t kilobytes = 0;
  int64_t seconds = 0;
  int64_t rate = 0;  // characters per second; below 1 no time limit applies
};

// The call's limits (as the crazy hour left them) and the caller's rate.
PassLimits make_pass_limits(const Run& run);

// The first limit that sending one more file would break, on the counters
// as they stand before it; kDone when none.
RequestOutcome crossed_limit(const Counters& counters, const PassLimits& limits);

// Cuts a request before it is tried: xrequest before " !", or else both
// texts before their first blank. True when xrequest changed.
bool cut_request(Request& request);

// Whether the CD pass is needed after the hard-disk pass.
bool cd_pass_needed(const Run& run);

// Tries each record of a main index against the distinct requests, with
// the outcomes, sends and lines exactly as a loop over every request would
// give them. It reads the index a block at a time and passes over the
// records whose first two bytes meet no request. For the others it visits
// only the requests a record can change: those whose cuts or NOREQUEST
// outcome are still to be applied, the wildcard requests whose pattern
// begins like the name's 8.3 form (all of them for a name with "\" or
// ":"), and the plain requests of the record's name (found by hash). The
// state carries over from the hard-disk pass to the CD pass.
class IndexScan {
 public:
  IndexScan(Run& run, const PassLimits& limits);

  // Reads the open main index to its end (or until no record can change
  // anything any more) in the pass that run.pass names.
  void scan(MainIndexReader& reader);

 private:
  struct RequestState {
    bool settled = false;    // a further cut changes nothing
    bool noreq = false;      // xrequest stands in NOREQUEST
    bool noreq_set = false;  // and a try has set the outcome NoReq
    bool wildcard = false;
    bool has_form = false;   // the wildcard pattern's 8.3 form exists
    Form83 form;
    bool has_key = false;    // a plain name short enough for a record
    NameKey key;
  };
  struct ScanRecord;
  enum class TryResult { kNextRequest, kNextRecord };

  void describe(std::size_t k);
  bool is_quiet(std::size_t k) const;
  bool finished() const { return pending_.empty() && gate_.empty(); }
  void rebuild();
  bool may_match(const PatternEntry& pattern, const ScanRecord& record) const;
  bool matches(std::size_t k, ScanRecord& record);
  TryResult try_request(ScanRecord& record, std::size_t k);
  TryResult send(ScanRecord& record, std::size_t k);
  void scan_block(std::string_view block);
  std::size_t skip_records(std::string_view block, std::size_t from, bool& separated) const;
  void visit(const char* bytes, bool separated);

  Run& run_;
  PassLimits limits_;
  std::vector<RequestState> states_;
  // A request is quiet when its try changes nothing unless it matches.
  std::vector<uint32_t> pending_;    // not quiet: tried on every record
  PatternBuckets wildcards_;         // quiet wildcard requests with a form
  PlainNameTable plain_;             // quiet plain requests by name
  RecordGate gate_;                  // whether a record may meet any of them
  bool changed_ = false;             // a pending request became quiet
};

// The hard-disk pass over the open main index, which it closes, then the
// CD pass when its index opens and it is needed.
void run_index_passes(Run& run, MainIndexReader& hd_index);
