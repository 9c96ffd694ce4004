// Long file names: the long-name index of a pass and matching requests against it.
#include "varnek/requests/long_names.h"

#include "common/long_name_index.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/scan/name_forms.h"

namespace {

constexpr int kErrLongIndexMissing = 30;
constexpr int kErrLongIndexDamaged = 31;
constexpr int kLogFileError = 8;

// "*" and "?" over the whole name, without recursion: the last "*" seen is
// the only point to come back to, so a pattern costs at most its length
// times the name's.
bool pattern_matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (n < name.size()) {
    // A "*" in the pattern is a wildcard also where the name holds one.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

void load_pass_long_names(Run& run, IndexPass pass) {
  const std::string& path = pass == IndexPass::kCd ? run.settings.cdlongindex
                                                   : run.settings.hdlongindex;
  run.long_names.clear();
  if (path.empty()) return;
  switch (load_long_name_index(path, run.long_names)) {
    case LongIndexLoad::kLoaded:
      return;
    case LongIndexLoad::kMissing:
      report_file_error(run, kErrLongIndexMissing, path);
      return;
    case LongIndexLoad::kDamaged:
      show_error(run, format_text("\nErr: %d. Die Datei %s ist beschaedigt !\n",
                                  kErrLongIndexDamaged, path.c_str()));
      write_log(run, kLogFileError, decimal_text(kErrLongIndexDamaged));
      return;
  }
}

std::string long_name_key(std::string_view name) {
  std::string key(name);
  text_upper(key);
  return key;
}

bool matches_long_name(std::string_view request, std::string_view name_key) {
  if (!is_wildcard_name(request)) return request == name_key;
  return pattern_matches(request, name_key);
}

void LongNameCursor::start(const LongNameIndex& index) {
  names_ = &index.names;
  at_ = 0;
}

std::size_t LongNameCursor::next_from(std::size_t first) {
  while (!done() && static_cast<std::size_t>((*names_)[at_].first) < first) ++at_;
  return done() ? 0 : static_cast<std::size_t>((*names_)[at_].first);
}

const std::string* LongNameCursor::name_of(std::size_t number) {
  return next_from(number) == number ? &(*names_)[at_].second : nullptr;
}
