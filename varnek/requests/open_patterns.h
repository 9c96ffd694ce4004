// The bound of a call's work: how many of its requests may be tried on every record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct Run;

// Whether a request name (cut as a try cuts it) counts against
// MAXOPENPATTERNS before the passes: a pattern whose 8.3 form begins with
// "?" is tried on every record of a main index; with a long-name index
// configured, also every pattern that begins with "*" or "?", which is
// matched against every long name.
bool counted_before_passes(const Run& run, std::string_view name);

// Refuses, in request order, the requests beyond MAXOPENPATTERNS that
// counted_before_passes names, so that they are tried on no record and
// listed as MaxOpen; a request in NOREQUEST, one a special name served and
// every other request are not counted. Nothing is refused when the bound is
// 0 or less.
void refuse_open_patterns(Run& run);

// The rest of the call's bound, for the requests that the passes find must
// be matched against every long name (a lookup that found too much): one
// count for the whole call, after those refuse_open_patterns let through.
class OpenPatternBound {
 public:
  // Starts the count of a call of that many requests from those that
  // refuse_open_patterns let through.
  void start(const Run& run);
  // Whether request k may be matched against every long name from now on;
  // the first time, it takes one from the bound unless it counted before
  // the passes. False when the bound is used up.
  bool take(const Run& run, std::size_t k);

 private:
  bool unbounded_ = true;
  int32_t left_ = 0;
  std::vector<bool> counted_;
};
