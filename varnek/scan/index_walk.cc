// The walk over a main index: the blocks read, the records with a long name, the name index.
#include "varnek/scan/index_walk.h"

#include <cstdint>
#include <vector>

#include "varnek/scan/indexed_records.h"

namespace {

// One walk of one main index; the records before the block being walked
// are counted in record_base.
class IndexWalk {
 public:
  IndexWalk(MainIndexReader& reader, RecordScan& scan, RecordVisitor& visitor,
            LongNameRecords& long_names, std::string_view name_index)
      : reader_(reader), scan_(scan), visitor_(visitor), long_names_(long_names),
        name_index_(name_index) {}

  void run();

 private:
  void walk_with_long_names(std::string_view block);
  bool walk_by_name_index();

  MainIndexReader& reader_;
  RecordScan& scan_;
  RecordVisitor& visitor_;
  LongNameRecords& long_names_;
  std::string_view name_index_;
  std::size_t record_base_ = 0;
  // Whether the pass's name index can no longer stand for the walk.
  bool name_index_unusable_ = false;
};

// Walks the records of a block between those with a long name through the
// scan, and gives each record with a long name on its own.
void IndexWalk::walk_with_long_names(std::string_view block) {
  const std::size_t count = block.size() / kMainRecordSize;
  std::size_t from = 0;
  while (from < count) {
    std::size_t number = long_names_.next_from(record_base_ + from + 1);
    std::size_t stop = number == 0 || number > record_base_ + count
                           ? count
                           : number - record_base_ - 1;  // record numbers count from 1
    if (stop > from) {
      scan_.walk(block.substr(from * kMainRecordSize, (stop - from) * kMainRecordSize), visitor_);
    }
    if (stop == count) return;
    long_names_.visit_long(block.data() + stop * kMainRecordSize, number);
    from = stop + 1;
  }
}

// After the first block, the pass's name index may stand for the rest of
// the walk: no record it does not name can meet a request tried by name.
bool IndexWalk::walk_by_name_index() {
  if (name_index_.empty() || name_index_unusable_) return false;
  // A file read whole in its first block needs no lookups.
  if (record_base_ >= reader_.records_at_open()) return false;
  std::vector<uint32_t> records;
  IndexedRecords found = indexed_records(scan_, name_index_, reader_, record_base_, records);
  if (found != IndexedRecords::kFound) {
    // A request still tried on every record waits for the next block.
    name_index_unusable_ = found == IndexedRecords::kUnusable;
    return false;
  }
  const std::vector<RecordSpan> spans = near_spans(records, kMainReadBlock / kMainRecordSize);
  // Cold, the spans are asked for at once, so that the disk reads them
  // together instead of one after another. The first span may lie in the
  // block read before the lookups: the middle one tells.
  if (spans.size() > 1 && !reader_.record_cached(spans[spans.size() / 2].first)) {
    for (const RecordSpan& span : spans) reader_.will_need_records(span.first, span.count);
    // Then what the visits of the records found read, from their records.
    std::size_t r = 0;
    for (const RecordSpan& span : spans) {
      std::string_view block = reader_.read_records(span.first, span.count);
      for (; r < records.size() && records[r] < span.first + span.count; ++r) {
        std::size_t at = std::size_t{records[r] - span.first} * kMainRecordSize;
        if (at + kMainRecordSize <= block.size()) visitor_.ahead(block.data() + at);
      }
    }
  }
  for (const RecordSpan& span : spans) {
    if (scan_.finished()) break;
    std::string_view block = reader_.read_records(span.first, span.count);
    record_base_ = span.first;
    if (!block.empty()) scan_.walk(block, visitor_);
    // A main index cut short meanwhile ends the pass where it ends.
    if (block.size() < span.count * kMainRecordSize) break;
  }
  return true;
}

void IndexWalk::run() {
  // Once no request can change any more, the rest is not read; a record
  // with a long name may still meet a request the scan holds no name for.
  while (!scan_.finished() || long_names_.needed(record_base_ + 1)) {
    // After the first block, every request is tried by name or not at all.
    if (record_base_ > 0 && long_names_.done() && walk_by_name_index()) return;
    // With a name index the first block is small: the lookups take over
    // after it, and most of the file is never read.
    std::string_view block = reader_.next_block(
        record_base_ == 0 && !name_index_.empty() ? kFirstBlockBeforeLookups : kMainReadBlock);
    if (block.empty()) return;
    if (long_names_.done()) {
      scan_.walk(block, visitor_);
    } else {
      walk_with_long_names(block);
    }
    record_base_ += block.size() / kMainRecordSize;
  }
}

}  // namespace

void walk_main_index(MainIndexReader& reader, RecordScan& scan, RecordVisitor& visitor,
                     LongNameRecords& long_names, std::string_view name_index) {
  IndexWalk(reader, scan, visitor, long_names, name_index).run();
}
