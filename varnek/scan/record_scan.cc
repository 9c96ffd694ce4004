// The scan of a main index: the records that may meet a request, and which requests.
#include "varnek/scan/record_scan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/index_records.h"

bool tried_on_every_record(std::string_view name) {
  Form83 form;
  return is_wildcard_name(name) && make_form_83(name, form) && form.chars[0] == '?';
}

bool RecordScan::reset(std::size_t requests) {
  try {
    requests_.assign(requests, RequestForm{});
    every_.clear();
    every_.reserve(requests);
  } catch (...) {
    return false;
  }
  if (!wildcards_.reset(requests) || !plain_.reset(requests)) return false;
  changed_ = true;
  regroup();
  return true;
}

namespace {

constexpr std::size_t kWordBytes = 8;

// The twelve bytes of a form as two words in memory order, the second
// holding the last four.
void form_words(const std::array<char, kForm83Length>& chars, uint64_t (&words)[2]) {
  words[1] = 0;
  std::memcpy(&words[0], chars.data(), kWordBytes);
  std::memcpy(&words[1], chars.data() + kWordBytes, kForm83Length - kWordBytes);
}

// Whether a name's form (as its words) matches a pattern's form (as
// forms_match does): equal wherever the pattern has no "?".
bool masked_match(const FormMask& pattern, const uint64_t (&words)[2]) {
  return (((words[0] ^ pattern.want[0]) & pattern.mask[0]) |
          ((words[1] ^ pattern.want[1]) & pattern.mask[1])) == 0;
}

}  // namespace

void RecordScan::describe(std::size_t k, std::string_view name) {
  RequestForm& request = requests_[k];
  request.wildcard = is_wildcard_name(name);
  request.has_form = request.wildcard && make_form_83(name, request.form);
  request.has_key = !request.wildcard && text_name_key(name, request.key);
  request.form_mask = FormMask{};
  if (request.has_form) {
    std::array<char, kForm83Length> want{};
    std::array<char, kForm83Length> mask{};
    for (std::size_t i = 0; i < kForm83Length; ++i) {
      if (request.form.chars[i] == '?') continue;
      want[i] = request.form.chars[i];
      mask[i] = '\xFF';
    }
    form_words(want, request.form_mask.want);
    form_words(mask, request.form_mask.mask);
  }
  changed_ = true;
}

void RecordScan::set_role(std::size_t k, ScanRole role) {
  if (requests_[k].role == role) return;
  requests_[k].role = role;
  changed_ = true;
}

namespace {

// The characters before the first "?" of a pattern's form; a pattern
// matches only names that begin with them (in ASCII upper case).
std::string pattern_lead(const Form83& form) {
  constexpr std::size_t kNamePart = 8;
  std::string lead;
  for (std::size_t i = 0; i < kNamePart; ++i) {
    char c = form.chars[i];
    if (c == '?' || c == ' ' || c == '.') break;
    lead.push_back(c);
  }
  return lead;
}

std::string key_text(const NameKey& key) {
  std::string text(key.length, '\0');
  for (std::size_t i = 0; i < key.length; ++i) {
    uint64_t word = i < 8 ? key.low : key.high;
    text[i] = static_cast<char>((word >> (8 * (i % 8))) & 0xFF);
  }
  return text;
}

}  // namespace

NameLookups RecordScan::name_lookups(std::vector<NameLookup>& lookups,
                                     bool& needs_separated) const {
  lookups.clear();
  needs_separated = false;
  for (const RequestForm& request : requests_) {
    if (request.role == ScanRole::kEveryRecord) return NameLookups::kNotYet;
  }
  for (std::size_t k = 0; k < requests_.size(); ++k) {
    const RequestForm& request = requests_[k];
    const uint32_t index = static_cast<uint32_t>(k);
    if (request.role == ScanRole::kNoRecord) continue;
    if (request.wildcard) {
      if (!request.has_form) continue;  // matches nothing
      std::string lead = pattern_lead(request.form);
      if (lead.empty()) return NameLookups::kNever;
      lookups.push_back({std::move(lead), true, index});
      needs_separated = true;
    } else if (request.has_key) {
      lookups.push_back({key_text(request.key), false, index});
    }
  }
  return NameLookups::kReady;
}

// Sorts the requests into the lists again; the lists keep request order.
void RecordScan::regroup() {
  if (!changed_) return;
  every_.clear();
  wildcards_.clear();
  gate_.clear();
  plain_.clear();
  for (std::size_t k = 0; k < requests_.size(); ++k) {
    const RequestForm& request = requests_[k];
    uint32_t index = static_cast<uint32_t>(k);
    if (request.role == ScanRole::kEveryRecord) {
      every_.push_back(index);
    } else if (request.role == ScanRole::kNoRecord) {
      // No try changes it.
    } else if (request.wildcard) {
      // A pattern without an 8.3 form matches nothing.
      if (request.has_form) {
        wildcards_.add(request.form, index);
        gate_.add_pattern(request.form);
      }
    } else if (request.has_key) {
      // A longer name than a record can hold matches nothing.
      plain_.add(request.key, index);
      gate_.add_plain(request.key);
    }
  }
  wildcards_.finish();
  changed_ = false;
}

// Whether the wildcard request's pattern matches the record's name: the
// first two characters of the forms decide most records before the name's
// form is made, once for all the patterns tried on it.
bool RecordScan::pattern_matches(const PatternEntry& pattern, ScanRecord& record) const {
  if (!record.separated && !lead_may_match(pattern, record.lead)) return false;
  return record_form(record) &&
         masked_match(requests_[pattern.request].form_mask, record.form_words);
}

bool RecordScan::record_form(ScanRecord& record) {
  if (!record.form_made) {
    record.has_form = make_form_83(record.name, record.form);
    if (record.has_form) form_words(record.form.chars, record.form_words);
    record.form_made = true;
  }
  return record.has_form;
}

bool RecordScan::matches(std::size_t k, ScanRecord& record) const {
  const RequestForm& request = requests_[k];
  if (!request.wildcard) {
    return request.has_key ? request.key == record.key
                           : false;  // no record's name is that long
  }
  if (!request.has_form) return false;
  return record_form(record) && forms_match(request.form, record.form);
}

RecordScan::Candidates RecordScan::candidates(ScanRecord& record) const {
  return Candidates(*this, record);
}

RecordScan::Candidates::Candidates(const RecordScan& scan, ScanRecord& record)
    : scan_(scan), record_(record), every_(scan.every_), own_(scan.wildcards_.all()) {
  if (!record.separated) {
    own_ = scan.wildcards_.bucket(record.lead.first);
    open_ = scan.wildcards_.open();
  }
  plain_ = scan.plain_.first(record.key);
}

uint32_t RecordScan::Candidates::next() {
  uint32_t every = p_ < every_.size() ? every_[p_] : kNoRequest;
  while (a_ < own_.size() && !scan_.pattern_matches(own_[a_], record_)) ++a_;
  uint32_t in_own = a_ < own_.size() ? own_[a_].request : kNoRequest;
  while (b_ < open_.size() && !scan_.pattern_matches(open_[b_], record_)) ++b_;
  uint32_t in_open = b_ < open_.size() ? open_[b_].request : kNoRequest;
  uint32_t k = std::min({every, in_own, in_open, plain_});
  if (k == kNoRequest) return k;
  if (k == every) {
    ++p_;
  } else if (k == in_own) {
    ++a_;
  } else if (k == in_open) {
    ++b_;
  } else {
    plain_ = scan_.plain_.next(plain_);
  }
  return k;
}

void RecordScan::begin_record(const char* bytes, std::size_t index, bool separated,
                              ScanRecord& record) const {
  record.bytes = bytes;
  record.index = index;
  record.key = field_name_key(bytes + kMainNameAt);
  record.name = std::string_view(bytes + kMainNameAt, record.key.length);
  record.separated = separated;
  if (!separated) record.lead = form_lead(record.key);
}

// The first record of the block from position from on that the gate lets
// through, or the number of records. With patterns, the names that hold
// "\" or ":" are let through too, found in the same pass; separated tells
// whether the record's name is one of them.
std::size_t RecordScan::skip_records(std::string_view block, std::size_t from,
                                     bool& separated) const {
  const char* fields = block.data() + kMainNameAt;
  const std::size_t count = block.size() / kMainRecordSize;
  if (!gate_.has_patterns()) {
    separated = false;
    return gate_.first_meeting(fields, kMainRecordSize, from, count);
  }
  return gate_.first_meeting_or_separated(fields, from, count, separated);
}

bool RecordScan::walk(std::string_view block, RecordVisitor& visitor) {
  regroup();
  const std::size_t count = block.size() / kMainRecordSize;
  for (std::size_t i = 0; i < count; ++i) {
    if (finished()) return true;
    // Whether the name holds "\" or ":" matters only to the wildcard
    // requests (all of them go into the gate).
    bool separated = false;
    if (every_.empty()) {
      // Most records meet no request at all.
      i = skip_records(block, i, separated);
      if (i == count) return true;
    } else if (!wildcards_.empty()) {
      separated = name_separated(block.data() + i * kMainRecordSize + kMainNameAt);
    }
    ScanRecord record;
    begin_record(block.data() + i * kMainRecordSize, i, separated, record);
    if (!visitor.visit(record)) return false;
    regroup();
  }
  return true;
}
