// The records a name index names for the requests of a scan, and how they are read.
#include "varnek/scan/indexed_records.h"

#include <algorithm>
#include <string>

#include "common/host/files.h"
#include "common/name_index.h"

namespace {

// A walk by the name index reads at least this many records one by one,
// and more when the records left are many: one read of a record costs
// about as much as scanning this many records in blocks.
constexpr std::size_t kMinReads = 4096;
constexpr std::size_t kRecordsPerRead = 256;
// Records at most this far apart are read in one go; the ones between them
// meet no request and are passed over as in a walk of every record.
constexpr uint32_t kNearRecords = 32;
// The entries the lookups of a pass may walk under the leads of patterns,
// for each record they may keep, and the pairs of a key and a request the
// keys may be tried on; past the pairs every key under a lead is kept. A
// lead that stands for more requests keeps every key without a try.
constexpr std::size_t kEntriesPerKept = 16;
constexpr std::size_t kKeyTries = std::size_t{1} << 18;
constexpr std::size_t kMostTriedRequests = 64;

// The text as the name index compares it: a to z upper-cased.
std::string compared_text(std::string_view text) {
  std::string compared(text);
  for (char& c : compared) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return compared;
}

// The requests a lookup under a pattern's lead stands for, tried on each
// key it finds, so that a record none of them can match is never read.
// A key is the whole name with a to z in upper case, which gives the same
// 8.3 form as the name: a pattern matches the key as it matches the name.
class CoveredRequests : public NameEntryTest {
 public:
  CoveredRequests(const RecordScan& scan, std::size_t& entries_left, std::size_t& tries_left)
      : scan_(scan), entries_left_(entries_left), tries_left_(tries_left) {}

  // The lookups (texts compared as the name index does) under the lead.
  void cover(const std::vector<NameLookup>& sorted, const std::string& lead) {
    patterns_.clear();
    names_.clear();
    auto at = std::lower_bound(sorted.begin(), sorted.end(), lead,
                               [](const NameLookup& l, const std::string& t) { return l.text < t; });
    for (; at != sorted.end() && at->text.starts_with(lead); ++at) {
      NameEntry entry;
      if (at->prefix) {
        patterns_.push_back(at->request);
      } else if (text_name_entry(at->text, entry)) {
        names_.push_back(entry);
      }
    }
    tried_ = patterns_.size() + names_.size() <= kMostTriedRequests;
  }

  Verdict judge(const NameEntry& entry) override {
    if (entries_left_ == 0) return Verdict::kStop;
    --entries_left_;
    const std::size_t tries = patterns_.size() + names_.size();
    if (!tried_) return Verdict::kKeep;
    if (tries > tries_left_) {
      tries_left_ = 0;
      return Verdict::kKeep;
    }
    tries_left_ -= tries;
    for (const NameEntry& name : names_) {
      if (name.same_key(entry)) return Verdict::kKeep;
    }
    char bytes[kMainRecordSize] = {};
    encode_name_entry(entry, bytes + kMainNameAt);
    ScanRecord record;
    record.bytes = bytes;
    record.key = field_name_key(bytes + kMainNameAt);
    record.name = std::string_view(bytes + kMainNameAt, record.key.length);
    // A name holding "\" or ":" is read in any case (the separated records).
    if (name_key_has_separator(record.key)) return Verdict::kKeep;
    record.lead = form_lead(record.key);
    for (uint32_t k : patterns_) {
      if (scan_.matches(k, record)) return Verdict::kKeep;
    }
    return Verdict::kPass;
  }

 private:
  const RecordScan& scan_;
  std::size_t& entries_left_;
  std::size_t& tries_left_;
  std::vector<uint32_t> patterns_;
  std::vector<NameEntry> names_;
  bool tried_ = false;
};

}  // namespace

namespace {

// The texts as the name index compares them, in their order: a prefix
// comes before every text that begins with it, and before the name equal
// to it, so that the texts it covers follow it in one run.
void sort_name_lookups(std::vector<NameLookup>& lookups) {
  for (NameLookup& lookup : lookups) lookup.text = compared_text(lookup.text);
  // One compare of the texts a pair (!= and < would be two).
  std::sort(lookups.begin(), lookups.end(), [](const NameLookup& a, const NameLookup& b) {
    const int order = a.text.compare(b.text);
    if (order != 0) return order < 0;
    return a.prefix && !b.prefix;
  });
}

void merge_sorted_name_lookups(std::vector<NameLookup>& lookups) {
  std::size_t kept = 0;
  const NameLookup* cover = nullptr;  // the prefix lookup kept last
  for (std::size_t i = 0; i < lookups.size(); ++i) {
    NameLookup& lookup = lookups[i];
    if (cover != nullptr && lookup.text.starts_with(cover->text)) continue;
    if (kept > 0 && !lookup.prefix && !lookups[kept - 1].prefix &&
        lookups[kept - 1].text == lookup.text) {
      continue;
    }
    if (kept != i) lookups[kept] = std::move(lookup);
    cover = lookups[kept].prefix ? &lookups[kept] : cover;
    ++kept;
  }
  lookups.resize(kept);
}

}  // namespace

void merge_name_lookups(std::vector<NameLookup>& lookups) {
  sort_name_lookups(lookups);
  merge_sorted_name_lookups(lookups);
}

IndexedRecords indexed_records(const RecordScan& scan, std::string_view name_index,
                               const MainIndexReader& main, std::size_t from,
                               std::vector<uint32_t>& records) {
  records.clear();
  std::vector<NameLookup> lookups;
  bool separated = false;
  switch (scan.name_lookups(lookups, separated)) {
    case NameLookups::kReady:
      break;
    case NameLookups::kNotYet:
      return IndexedRecords::kNotYet;
    case NameLookups::kNever:
      return IndexedRecords::kUnusable;
  }
  FileIdentity identity;
  NameIndexReader names;
  if (!main.identity(identity) || !names.open(name_index, identity)) {
    return IndexedRecords::kUnusable;
  }
  const std::size_t whole = static_cast<std::size_t>(identity.size) / kMainRecordSize;
  const std::size_t left = whole > from ? whole - from : 0;
  const std::size_t most = std::max(kMinReads, left / kRecordsPerRead);
  // The merged lookups find no record twice, so the records they keep are
  // as many as they find, and the bound holds while they are collected.
  // Each lead keeps the requests it covers, in the same order.
  sort_name_lookups(lookups);
  std::vector<NameLookup> every;
  if (separated) every = lookups;
  merge_sorted_name_lookups(lookups);
  std::size_t entries_left = most * kEntriesPerKept;
  std::size_t tries_left = kKeyTries;
  CoveredRequests covered(scan, entries_left, tries_left);
  const uint32_t first = static_cast<uint32_t>(std::min<std::size_t>(from, UINT32_MAX));
  names.expect_lookups(lookups.size());
  // Cold, every lookup's block is asked for at once, so that the disk
  // reads them together instead of one after another.
  if (lookups.size() > 1 && !names.lookup_cached(lookups.front().text, lookups.front().prefix)) {
    for (const NameLookup& lookup : lookups) names.will_need(lookup.text, lookup.prefix);
  }
  for (const NameLookup& lookup : lookups) {
    // A plain name's entries are its own: no test narrows them.
    if (lookup.prefix) covered.cover(every, lookup.text);
    if (names.find(lookup.text, lookup.prefix, first, most, records,
                   lookup.prefix ? &covered : nullptr) != NameIndexReader::Found::kAll) {
      return IndexedRecords::kUnusable;
    }
  }
  if (separated) {
    const std::vector<uint32_t>& marked = names.separated();
    records.insert(records.end(), std::lower_bound(marked.begin(), marked.end(), first),
                   marked.end());
  }
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  if (records.size() > most) return IndexedRecords::kUnusable;
  return IndexedRecords::kFound;
}

std::vector<RecordSpan> near_spans(const std::vector<uint32_t>& records, std::size_t most) {
  std::vector<RecordSpan> spans;
  for (std::size_t i = 0; i < records.size();) {
    std::size_t j = i + 1;
    while (j < records.size() && records[j] - records[j - 1] <= kNearRecords &&
           records[j] - records[i] < most) {
      ++j;
    }
    spans.push_back({records[i], records[j - 1] - records[i] + std::size_t{1}});
    i = j;
  }
  return spans;
}
