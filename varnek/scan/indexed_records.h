// The records a name index names for the requests of a scan, and how they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/index_records.h"
#include "varnek/scan/record_scan.h"

enum class IndexedRecords {
  kFound,     // every record from the first asked for on that may meet a request by name
  kNotYet,    // a request is still tried on every record
  kUnusable,  // the name index cannot stand for the walk in this pass
};

// Looks the scan's names and patterns up in the name index a path text
// names, which must have been made for the open main index, and gives the
// records from position from on, in file order. kUnusable also when a
// pattern begins with "?" or "*", when the name index is damaged, and when
// the records are more than reading them one by one is worth against the
// records left: the lookups stop as soon as they pass that number, so
// that what they keep stays small whatever the requests.
IndexedRecords indexed_records(const RecordScan& scan, std::string_view name_index,
                               const MainIndexReader& main, std::size_t from,
                               std::vector<uint32_t>& records);

// Leaves one lookup for each set of entries the lookups name, in the order
// of their texts: equal lookups become one, and a lookup whose entries a
// prefix lookup finds as well goes, so that no record is found twice.
void merge_name_lookups(std::vector<NameLookup>& lookups);

// One read of a walk by the name index.
struct RecordSpan {
  uint32_t first = 0;
  std::size_t count = 0;
};

// The records in spans of at most most records each: records close to each
// other share a span, so that they are read in one go.
std::vector<RecordSpan> near_spans(const std::vector<uint32_t>& records, std::size_t most);
