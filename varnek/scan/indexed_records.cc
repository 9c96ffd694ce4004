// The records a name index names for the requests of a scan, and how they are read.
#include "varnek/scan/indexed_records.h"

#include <algorithm>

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

}  // namespace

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
  for (const NameLookup& lookup : lookups) {
    if (!names.find(lookup.text, lookup.prefix, records)) return IndexedRecords::kUnusable;
  }
  if (separated) records.insert(records.end(), names.separated().begin(), names.separated().end());
  std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  records.erase(records.begin(), std::lower_bound(records.begin(), records.end(), from));
  const std::size_t whole = static_cast<std::size_t>(identity.size) / kMainRecordSize;
  const std::size_t left = whole > from ? whole - from : 0;
  if (records.size() > std::max(kMinReads, left / kRecordsPerRead)) {
    return IndexedRecords::kUnusable;
  }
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
