// Long file names: the long-name index of a pass and matching requests against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/long_name_index.h"
#include "varnek/records/request_tables.h"

struct Run;
class OpenPatternBound;

// The request list is read in pieces this long while a long-name index is
// configured, so that a long name and its password stay one request.
inline constexpr std::size_t kMaxLongRequestLine = 255;

// Matches of looked-up requests held at once in a pass; a request whose
// records would pass this is tried on every long name instead.
inline constexpr std::size_t kMaxHeldLongMatches = std::size_t{1} << 18;

// The work of one lookup of the patterns that share a beginning: keys met
// times the patterns tried on each. Beyond it the patterns are tried on
// every long name instead.
inline constexpr std::size_t kLongLookupTries = std::size_t{1} << 20;

// Opens the long-name index of a pass as run.long_names, right after the
// pass's main index is opened, so that both come from one set. A missing
// file ("Err: 30.") or a damaged one ("Err: 31.") is reported once, on the
// console and in the log, and the pass goes on without long names; a file
// of the old version is reported as damaged, with a line that says to
// build the set again. Without the key nothing is reported.
void load_pass_long_names(Run& run, IndexSet pass);

// Whether a request name (without password, upper case) matches a long
// name given as long_name_key: equal, or for a request with "?" or "*" as a
// pattern over the whole name ("*" any run of characters, dots included,
// "?" exactly one character).
bool matches_long_name(std::string_view request, std::string_view name_key);

// The long names of a pass met in record order beside a scan of its main
// index, and the requests tried by name that each of them matches: a plain
// request is looked up by its key, the patterns with the same literal
// leading characters by one walk of the range of keys that begin with
// them; a pattern that begins with "*" or "?", or one whose lookup costs
// more than kLongLookupTries or finds more records than can be held, is
// matched against every long name the walk meets. Such a request takes a
// count of the call's bound; one beyond it is refused as MaxOpen and given
// by refused(). Damage found in the index is reported once, as when it is
// opened, and ends its long names.
class LongNameMatches {
 public:
  // Starts the walk of run.long_names (open or not) for a request table of
  // that many requests; the requests matched against every long name count
  // against bound, which lasts for the call.
  void start(Run& run, std::size_t requests, OpenPatternBound& bound);
  // Request k is tried by name from now on; its long names are looked up
  // before the next long name is met.
  void by_name(std::size_t k);
  // Whether no long name is left.
  bool done() const { return done_; }
  // The number of the first record from number first on that has a long
  // name, or 0 when none has; record numbers asked for never go down.
  std::size_t next_from(std::size_t first);
  // The long name of the record next_from gave, as written.
  std::string_view name() const { return name_; }
  // Whether a long name from record first on can still meet a request by
  // name.
  bool needed(std::size_t first);
  // Adds to out the requests by name whose name or pattern matches the
  // long name of record number (key: the name upper-cased).
  void matching(std::size_t number, std::string_view key, std::vector<uint32_t>& out);
  // The requests refused since the last call, in request order: the bound
  // was used up when they were to be tried on every long name.
  std::vector<uint32_t> refused();

 private:
  // The requests of one lookup: those of one plain name, or the patterns of
  // one beginning, each text with its requests.
  struct Pattern {
    std::string_view text;
    std::vector<uint32_t> requests;
  };
  void look_up(std::size_t first);
  void look_up_lead(std::string_view lead, bool wildcard, const std::vector<Pattern>& patterns,
                    std::size_t first);
  void try_on_every_name();
  void check_damage();

  Run* run_ = nullptr;
  bool done_ = true;
  bool reported_ = false;
  std::size_t number_ = 0;
  std::string_view name_;
  std::vector<bool> queued_;
  std::vector<uint32_t> queue_;          // requests by name not looked up yet
  struct EveryName {
    uint32_t request;
    uint64_t needs;  // the characters a long name must hold to match it
  };
  std::vector<EveryName> every_name_;    // tried on every long name, in request order
  std::vector<uint32_t> over_;           // of the last lookups, for every long name
  std::vector<uint32_t> refused_;        // beyond the bound, not given yet
  OpenPatternBound* bound_ = nullptr;
  std::vector<uint64_t> pending_;        // a heap of record << 32 | request, smallest first
  std::vector<std::pair<int32_t, uint32_t>> found_;  // record, pattern
};
