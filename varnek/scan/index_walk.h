// The walk over a main index: the blocks read, the records with a long name, the name index.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/index_records.h"
#include "varnek/scan/record_scan.h"

// The first block of a pass that has a name index, in bytes of whole records.
inline constexpr std::size_t kFirstBlockBeforeLookups =
    (std::size_t{1} << 14) / kMainRecordSize * kMainRecordSize;

// What a walk asks of the records of a pass that carry a long name: where
// they stand, whether they still matter, and a try of each on its own. The
// scan knows only the name a main record holds, so a record with a long
// name is never given to the record visitor.
class LongNameRecords {
 public:
  virtual ~LongNameRecords() = default;
  // Whether no record with a long name is left.
  virtual bool done() const = 0;
  // The number (from 1) of the first record from number first on that has
  // a long name, or 0 when none has; the numbers asked for never go down.
  virtual std::size_t next_from(std::size_t first) = 0;
  // Whether a long name from record number first on can still meet a
  // request.
  virtual bool needed(std::size_t first) = 0;
  // Tries the record (its whole raw bytes) with the long name of record
  // number, as next_from gave it.
  virtual void visit_long(const char* bytes, std::size_t number) = 0;
};

// Reads an open main index to its end, or until no record can change
// anything any more, and gives each record that may meet a request to the
// visitor, each record with a long name to long_names. The first block is
// small when the pass has a name index (name_index, a path text, not
// empty): after it, once every request is tried by name or not at all and
// no long name is left, the records the name index names are read instead
// of the rest of the file.
void walk_main_index(MainIndexReader& reader, RecordScan& scan, RecordVisitor& visitor,
                     LongNameRecords& long_names, std::string_view name_index);
