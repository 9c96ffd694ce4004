// The walk over a main index: the blocks read, the records with a long name, the name index.
#include "varnek/scan/index_walk.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnek/scan/indexed_records.h"

namespace {

// The bytes of main records a cold walk keeps from reading its spans ahead
// to walking them.
constexpr std::size_t kHeldSpanBytes = std::size_t{256} << 10;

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
  void hold_spans_ahead(const std::vector<RecordSpan>& spans, const std::vector<uint32_t>& records,
                        std::string& held, std::vector<std::size_t>& held_ends);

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
  std::string held;
  std::vector<std::size_t> held_ends;
  if (spans.size() > 1 && !reader_.record_cached(spans[spans.size() / 2].first)) {
    for (const RecordSpan& span : spans) reader_.will_need_records(span.first, span.count);
    hold_spans_ahead(spans, records, held, held_ends);
  }
  for (std::size_t s = 0; s < spans.size(); ++s) {
    if (scan_.finished()) break;
    const RecordSpan& span = spans[s];
    std::string_view block;
    if (s < held_ends.size()) {
      const std::size_t from = s == 0 ? 0 : held_ends[s - 1];
      block = std::string_view(held).substr(from, held_ends[s] - from);
    } else {
      block = reader_.read_records(span.first, span.count);
    }
    record_base_ = span.first;
    if (!block.empty()) scan_.walk(block, visitor_);
    // A main index cut short meanwhile ends the pass where it ends.
    if (block.size() < span.count * kMainRecordSize) break;
  }
  return true;
}

// Reads the spans, tells the visitor of each record found in them what its
// visit will read (so that it is asked for while the others come in), and
// keeps the bytes of the first spans for the walk, as many as fit in
// kHeldSpanBytes: the spans after them are read again when they are walked.
void IndexWalk::hold_spans_ahead(const std::vector<RecordSpan>& spans,
                                 const std::vector<uint32_t>& records, std::string& held,
                                 std::vector<std::size_t>& held_ends) {
  bool holding = true;
  std::size_t r = 0;
  for (const RecordSpan& span : spans) {
    std::string_view block = reader_.read_records(span.first, span.count);
    for (; r < records.size() && records[r] < span.first + span.count; ++r) {
      std::size_t at = std::size_t{records[r] - span.first} * kMainRecordSize;
      if (at + kMainRecordSize <= block.size()) visitor_.ahead(block.data() + at);
    }
    holding = holding && held.size() + block.size() <= kHeldSpanBytes;
    if (holding) {
      held.append(block);
      held_ends.push_back(held.size());
    }
  }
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
