// Long file names: the long-name index of a pass and matching requests against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/long_name_index.h"
#include "varnek/requests/request_tables.h"

struct Run;

// The request list is read in pieces this long while a long-name index is
// configured, so that a long name and its password stay one request.
inline constexpr std::size_t kMaxLongRequestLine = 255;

// Loads the long-name index of a pass into run.long_names, right after
// the pass's main index is opened, so that both come from one set. A
// missing file ("Err: 30.") or a damaged one ("Err: 31.") is reported once,
// on the console and in the log, and the pass goes on without long names;
// without the key nothing is reported.
void load_pass_long_names(Run& run, IndexPass pass);

// A long name upper-cased the way request lines are.
std::string long_name_key(std::string_view name);

// Whether a request name (without password, upper case) matches a long
// name given as long_name_key: equal, or for a request with "?" or "*" as a
// pattern over the whole name ("*" any run of characters, dots included,
// "?" exactly one character).
bool matches_long_name(std::string_view request, std::string_view name_key);

// Walks the long names of a pass in record order, beside a scan of its
// main index; record numbers asked for never go down.
class LongNameCursor {
 public:
  // Starts at the first long name of the index, which must outlive the walk.
  void start(const LongNameIndex& index);
  // Whether no long name is left at or after the last number asked for.
  bool done() const { return names_ == nullptr || at_ >= names_->size(); }
  // The number of the first record from number first on that has a long
  // name, or 0 when none has.
  std::size_t next_from(std::size_t first);
  // The long name of the record, or nullptr.
  const std::string* name_of(std::size_t number);

 private:
  const std::vector<std::pair<int32_t, std::string>>* names_ = nullptr;
  std::size_t at_ = 0;
};
