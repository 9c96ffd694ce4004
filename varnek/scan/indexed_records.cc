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

// The text as the name index compares it: a to z upper-cased.
std::string compared_text(std::string_view text) {
  std::string compared(text);
  for (char& c : compared) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return compared;
}

}  // namespace

void merge_name_lookups(std::vector<NameLookup>& lookups) {
  for (NameLookup& lookup : lookups) lookup.text = compared_text(lookup.text);
  // A prefix comes before every text that begins with it, and before the
  // name equal to it: the texts it covers follow it in one run.
  std::sort(lookups.begin(), lookups.end(), [](const NameLookup& a, const NameLookup& b) {
    if (a.text != b.text) return a.text < b.text;
    return a.prefix && !b.prefix;
  });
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
  merge_name_lookups(lookups);
  const uint32_t first = static_cast<uint32_t>(std::min<std::size_t>(from, UINT32_MAX));
  for (const NameLookup& lookup : lookups) {
    if (names.find(lookup.text, lookup.prefix, first, most, records) !=
        NameIndexReader::Found::kAll) {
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
