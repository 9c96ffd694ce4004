// Long file names: the long-name index of a pass and matching requests against it.
#include "varnek/requests/long_names.h"

#include <algorithm>
#include <functional>

#include "common/long_name_index.h"
#include "common/text.h"
#include "varnek/run/error_report.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/requests/open_patterns.h"
#include "varnek/run/run.h"
#include "varnek/scan/name_forms.h"

namespace {

constexpr int kRecordShift = 32;
constexpr uint64_t kRequestMask = 0xFFFFFFFFull;

// Whether the text after a pattern's last "*" (the whole pattern without
// one) can end the name: a cheap test that most names fail.
bool tail_fits(std::string_view pattern, std::string_view name) {
  const std::size_t star = pattern.rfind('*');
  const std::string_view tail = star == std::string_view::npos ? pattern : pattern.substr(star + 1);
  if (tail.size() > name.size()) return false;
  if (star == std::string_view::npos && tail.size() != name.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] != '?' && tail[i] != end[i]) return false;
  }
  return true;
}

// "*" and "?" over the whole name, without recursion: the last "*" seen is
// the only point to come back to, so a pattern costs at most its length
// times the name's.
bool pattern_matches(std::string_view pattern, std::string_view name) {
  if (!tail_fits(pattern, name)) return false;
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

void report_damaged(Run& run, const std::string& path) {
  show_error(run, format_text("\nErr: %d. Die Datei %s ist beschaedigt !\n",
                              error_number(FileError::kLongIndexDamaged), path.c_str()));
  write_log(run, LogCode::kFileErrorNumber,
            decimal_text(error_number(FileError::kLongIndexDamaged)));
}

std::greater<uint64_t> kSmallestFirst;

constexpr unsigned kMaskBits = 64;

// The characters of a text as bits (several characters may share one); a
// pattern's wildcards need none. A name lacking a bit of a pattern's
// characters cannot match it.
uint64_t character_bits(std::string_view text) {
  uint64_t bits = 0;
  for (char c : text) {
    if (c == '*' || c == '?') continue;
    bits |= uint64_t{1} << (static_cast<unsigned char>(c) % kMaskBits);
  }
  return bits;
}

// The literal characters a request begins with: all of a plain name, those
// before the first wildcard of a pattern.
std::string_view lead_of(std::string_view text) {
  return text.substr(0, std::min(text.find_first_of("*?"), text.size()));
}

}  // namespace

void load_pass_long_names(Run& run, IndexSet pass) {
  const std::string& path = index_set_paths(run.settings, pass).long_index;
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
                                  std::string(index_set_build_command(pass)).c_str()));
      return;
  }
}

bool matches_long_name(std::string_view request, std::string_view name_key) {
  if (!is_wildcard_name(request)) return request == name_key;
  return pattern_matches(request, name_key);
}

void LongNameMatches::start(Run& run, std::size_t requests, OpenPatternBound& bound) {
  run_ = &run;
  bound_ = &bound;
  done_ = !run.long_names.is_open();
  reported_ = false;
  number_ = 0;
  name_ = {};
  queued_.assign(requests, false);
  queue_.clear();
  every_name_.clear();
  over_.clear();
  refused_.clear();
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
    report_damaged(*run_, index_set_paths(run_->settings, run_->pass).long_index);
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
  const uint64_t holds = character_bits(key);
  for (const EveryName& every : every_name_) {
    if ((every.needs & ~holds) != 0) continue;
    if (matches_long_name(requests[every.request].match_name, key)) out.push_back(every.request);
  }
}

std::vector<uint32_t> LongNameMatches::refused() {
  std::vector<uint32_t> given;
  given.swap(refused_);
  return given;
}

// The requests queued since the last lookup are looked up for the records
// from first on: a plain name once for all its requests, the patterns of one
// beginning in one walk of its keys.
void LongNameMatches::look_up(std::size_t first) {
  if (queue_.empty() || done_) return;
  const std::vector<Request>& requests = run_->tables.requests;
  std::sort(queue_.begin(), queue_.end(), [&](uint32_t a, uint32_t b) {
    const std::string& text_a = requests[a].match_name;
    const std::string& text_b = requests[b].match_name;
    const bool wildcard_a = is_wildcard_name(text_a);
    const bool wildcard_b = is_wildcard_name(text_b);
    if (wildcard_a != wildcard_b) return wildcard_b;
    int side = lead_of(text_a).compare(lead_of(text_b));
    if (side == 0) side = text_a.compare(text_b);
    return side != 0 ? side < 0 : a < b;
  });
  std::vector<Pattern> patterns;
  for (std::size_t i = 0; i < queue_.size() && !done_;) {
    const std::string_view lead = lead_of(requests[queue_[i]].match_name);
    const bool wildcard = is_wildcard_name(requests[queue_[i]].match_name);
    patterns.clear();
    for (; i < queue_.size(); ++i) {
      const std::string_view text = requests[queue_[i]].match_name;
      if (is_wildcard_name(text) != wildcard || lead_of(text) != lead) break;
      if (patterns.empty() || patterns.back().text != text) patterns.push_back({text, {}});
      patterns.back().requests.push_back(queue_[i]);
    }
    look_up_lead(lead, wildcard, patterns, first);
  }
  queue_.clear();
  if (!done_) try_on_every_name();
  over_.clear();
}

void LongNameMatches::look_up_lead(std::string_view lead, bool wildcard,
                                   const std::vector<Pattern>& patterns, std::size_t first) {
  // No long name is empty.
  if (patterns.front().text.empty()) return;
  bool over = wildcard && lead.empty();  // patterns that may match any long name
  found_.clear();
  if (!over) {
    const std::size_t room = kMaxHeldLongMatches - std::min(kMaxHeldLongMatches, pending_.size());
    std::size_t held = 0;
    std::size_t tries = 0;
    bool read = run_->long_names.find_keys(lead, wildcard, [&](std::string_view key,
                                                                int32_t record) {
      // A key met costs a try of every pattern, also one of a record passed.
      if (wildcard) {
        tries += patterns.size();
        if (tries > kLongLookupTries) {
          over = true;
          return false;
        }
      }
      if (static_cast<std::size_t>(record) < first) return true;
      for (std::size_t p = 0; p < patterns.size(); ++p) {
        if (wildcard && !pattern_matches(patterns[p].text, key)) continue;
        held += patterns[p].requests.size();
        if (held > room) {
          over = true;
          return false;
        }
        found_.emplace_back(record, static_cast<uint32_t>(p));
      }
      return true;
    });
    if (!read) {
      check_damage();
      return;
    }
  }
  if (over) {
    for (const Pattern& pattern : patterns) {
      over_.insert(over_.end(), pattern.requests.begin(), pattern.requests.end());
    }
    return;
  }
  for (const auto& [record, p] : found_) {
    for (uint32_t k : patterns[p].requests) {
      pending_.push_back((uint64_t{static_cast<uint32_t>(record)} << kRecordShift) | k);
      std::push_heap(pending_.begin(), pending_.end(), kSmallestFirst);
    }
  }
}

// The requests whose lookups found too much are tried on every long name
// from now on, those the call's bound lets through in request order; the
// others are refused and tried no more.
void LongNameMatches::try_on_every_name() {
  std::sort(over_.begin(), over_.end());
  const std::vector<Request>& requests = run_->tables.requests;
  for (uint32_t k : over_) {
    if (bound_->take(*run_, k)) {
      every_name_.push_back({k, character_bits(requests[k].match_name)});
    } else {
      // A request that has sent files, or met a limit, keeps what it got:
      // it is only tried no more.
      Request& request = run_->tables.requests[k];
      if (still_unsent(request.outcome)) request.outcome = RequestOutcome::kMaxOpen;
      refused_.push_back(k);
    }
  }
  std::sort(every_name_.begin(), every_name_.end(),
            [](const EveryName& a, const EveryName& b) { return a.request < b.request; });
}
