// Long file names: the long-name index of a pass and matching requests against it.
#include "varnek/requests/long_names.h"

#include <algorithm>
#include <functional>

#include "common/long_name_index.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"
#include "varnek/scan/name_forms.h"

namespace {

constexpr int kRecordShift = 32;
constexpr uint64_t kRequestMask = 0xFFFFFFFFull;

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

const std::string& long_index_path(const Run& run, IndexPass pass) {
  return pass == IndexPass::kCd ? run.settings.cdlongindex : run.settings.hdlongindex;
}

void report_damaged(Run& run, const std::string& path) {
  show_error(run, format_text("\nErr: %d. Die Datei %s ist beschaedigt !\n",
                              error_number(FileError::kLongIndexDamaged), path.c_str()));
  write_log(run, LogCode::kFileErrorNumber,
            decimal_text(error_number(FileError::kLongIndexDamaged)));
}

std::greater<uint64_t> kSmallestFirst;

}  // namespace

void load_pass_long_names(Run& run, IndexPass pass) {
  const std::string& path = long_index_path(run, pass);
  run.long_names.close();
  if (path.empty()) return;
  switch (run.long_names.open(path)) {
    case LongIndexOpen::kOpened:
      return;
    case LongIndexOpen::kMissing:
      report_file_error(run, FileError::kLongIndexMissing, path);
      return;
    case LongIndexOpen::kDamaged:
      report_damaged(run, path);
      return;
    case LongIndexOpen::kOldVersion:
      // Written before the index had its keys: it is used once it is built again.
      report_damaged(run, path);
      show_error(run, format_text("     Altes Format: bitte %s neu starten !\n",
                                  pass == IndexPass::kCd ? "tolvik -C" : "tolvik -H"));
      return;
  }
}

bool matches_long_name(std::string_view request, std::string_view name_key) {
  if (!is_wildcard_name(request)) return request == name_key;
  return pattern_matches(request, name_key);
}

void LongNameMatches::start(Run& run, std::size_t requests) {
  run_ = &run;
  done_ = !run.long_names.is_open();
  reported_ = false;
  number_ = 0;
  name_ = {};
  queued_.assign(requests, false);
  queue_.clear();
  every_name_.clear();
  pending_.clear();
}

void LongNameMatches::by_name(std::size_t k) {
  if (done_ || queued_[k]) return;
  queued_[k] = true;
  queue_.push_back(static_cast<uint32_t>(k));
}

// Damage found in the index ends its long names for the rest of the pass.
void LongNameMatches::check_damage() {
  if (!run_->long_names.damaged()) return;
  done_ = true;
  pending_.clear();
  every_name_.clear();
  queue_.clear();
  if (!reported_) {
    reported_ = true;
    report_damaged(*run_, long_index_path(*run_, run_->pass));
  }
}

std::size_t LongNameMatches::next_from(std::size_t first) {
  while (!done_ && number_ < first) {
    int32_t number = 0;
    if (!run_->long_names.next_name(number, name_)) {
      done_ = true;
      check_damage();
      break;
    }
    number_ = static_cast<std::size_t>(number);
  }
  return done_ ? 0 : number_;
}

bool LongNameMatches::needed(std::size_t first) {
  if (done_) return false;
  look_up(first);
  return !done_ && (!pending_.empty() || !every_name_.empty());
}

void LongNameMatches::matching(std::size_t number, std::string_view key,
                               std::vector<uint32_t>& out) {
  look_up(number);
  if (done_) return;
  while (!pending_.empty() && (pending_.front() >> kRecordShift) <= number) {
    uint64_t top = pending_.front();
    if ((top >> kRecordShift) == number) out.push_back(static_cast<uint32_t>(top & kRequestMask));
    std::pop_heap(pending_.begin(), pending_.end(), kSmallestFirst);
    pending_.pop_back();
  }
  const std::vector<Request>& requests = run_->tables.requests;
  for (uint32_t k : every_name_) {
    if (matches_long_name(requests[k].xrequest, key)) out.push_back(k);
  }
}

// The requests queued since the last lookup, those of one name together,
// are looked up for the records from first on.
void LongNameMatches::look_up(std::size_t first) {
  if (queue_.empty() || done_) return;
  const std::vector<Request>& requests = run_->tables.requests;
  std::sort(queue_.begin(), queue_.end(), [&](uint32_t a, uint32_t b) {
    int side = requests[a].xrequest.compare(requests[b].xrequest);
    return side != 0 ? side < 0 : a < b;
  });
  std::vector<uint32_t> group;
  for (std::size_t i = 0; i < queue_.size() && !done_;) {
    const std::string& text = requests[queue_[i]].xrequest;
    group.clear();
    while (i < queue_.size() && requests[queue_[i]].xrequest == text) group.push_back(queue_[i++]);
    look_up_group(text, group, first);
  }
  queue_.clear();
  std::sort(every_name_.begin(), every_name_.end());
}

void LongNameMatches::look_up_group(std::string_view text, const std::vector<uint32_t>& group,
                                    std::size_t first) {
  // No long name is empty.
  if (text.empty()) return;
  const bool wildcard = is_wildcard_name(text);
  const std::size_t lead = wildcard ? text.find_first_of("*?") : text.size();
  bool over = lead == 0;  // a pattern that may match any long name
  found_.clear();
  if (!over) {
    const std::size_t room =
        (kMaxHeldLongMatches - std::min(kMaxHeldLongMatches, pending_.size())) / group.size();
    bool read = run_->long_names.find_keys(
        text.substr(0, lead), wildcard, [&](std::string_view key, int32_t record) {
          if (static_cast<std::size_t>(record) < first) return true;
          if (wildcard && !pattern_matches(text, key)) return true;
          if (found_.size() == room) {
            over = true;
            return false;
          }
          found_.push_back(record);
          return true;
        });
    if (!read) {
      check_damage();
      return;
    }
  }
  if (over) {
    every_name_.insert(every_name_.end(), group.begin(), group.end());
    return;
  }
  for (int32_t record : found_) {
    for (uint32_t k : group) {
      pending_.push_back((uint64_t{static_cast<uint32_t>(record)} << kRecordShift) | k);
      std::push_heap(pending_.begin(), pending_.end(), kSmallestFirst);
    }
  }
}
