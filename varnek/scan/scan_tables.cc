// The tables by which an index scan finds the requests a record may meet.
#include "varnek/scan/scan_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "varnek/scan/form_bytes.h"

namespace {

using form_bytes::kByteValues;
constexpr int kHashBits = 64;
// The slots are at most an eighth full, so that a record whose name is not
// requested mostly meets an empty slot.
constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kSlotsPerName = 8;
constexpr std::size_t kNamePartLength = 8;  // of an 8.3 form, before its dot

using form_bytes::kLeadForms;

}  // namespace

bool PlainNameTable::reset(std::size_t requests) {
  std::size_t slots = kMinSlots;
  while (slots < kSlotsPerName * requests) slots *= 2;
  // The top bits of the hash pick the slot, so the slot count must stay a power of two. 100
  // requests ask for 800 slots, which round up to 1024; the shift is then 64 - 10 = 54 and leaves
  // 10 bits.
  shift_ = kHashBits - std::countr_zero(slots);
  try {
    slots_.assign(slots, kNoRequest);
    keys_.assign(slots, NameKey{});
    next_.assign(requests, kNoRequest);
    tail_.assign(requests, kNoRequest);
  } catch (...) {
    return false;
  }
  empty_ = true;
  return true;
}

void PlainNameTable::clear() {
  // Keys and chains may keep old values: a key is read only for a taken slot, and add writes the
  // links of a request before they are followed.
  std::fill(slots_.begin(), slots_.end(), kNoRequest);
  empty_ = true;
}

// Probes from the hashed slot to the name or a free slot; the request must be below the count
// given to reset. A slot keeps the first request of its name, and tail_ at that request gives the
// end of the chain. Requests 2, 5 and 9 of one name leave 2 in the slot, next_[2] = 5, next_[5] =
// 9 and tail_[2] = 9.
void PlainNameTable::add(const NameKey& key, uint32_t request) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = first_slot(key);
  while (slots_[slot] != kNoRequest && keys_[slot] != key) slot = (slot + 1) & mask;
  next_[request] = kNoRequest;
  if (slots_[slot] == kNoRequest) {
    slots_[slot] = request;
    keys_[slot] = key;
  } else {
    next_[tail_[slots_[slot]]] = request;
  }
  tail_[slots_[slot]] = request;
  empty_ = false;
}

uint32_t PlainNameTable::first(const NameKey& key) const {
  // Also covers a table not yet sized, where the mask and the slot would be meaningless.
  if (empty_) return kNoRequest;
  const std::size_t mask = slots_.size() - 1;
  // A free slot ends the search, which holds because names are never removed singly.
  for (std::size_t slot = first_slot(key); slots_[slot] != kNoRequest; slot = (slot + 1) & mask) {
    if (keys_[slot] == key) return slots_[slot];
  }
  return kNoRequest;
}

bool SeparatorMarks::reset(std::size_t records) {
  try {
    bits_.assign((records + kBitsPerWord - 1) / kBitsPerWord, 0);
  } catch (...) {
    return false;
  }
  return true;
}

void SeparatorMarks::mark(std::string_view block) {
  const char* fields = block.data() + kMainNameAt;
  const std::size_t count = block.size() / kMainRecordSize;
  std::size_t words = (count + kBitsPerWord - 1) / kBitsPerWord;
  // Whole words are cleared, so bits past the last record of the block are zero too and cannot
  // disturb any_near. 70 records clear two words; words beyond them keep old marks.
  std::fill(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(words), 0);
  for (std::size_t record = 0; record < count; ++record) {
    if (name_separated(fields + record * kMainRecordSize)) {
      bits_[record / kBitsPerWord] |= uint64_t{1} << (record % kBitsPerWord);
    }
  }
}

bool PatternBuckets::reset(std::size_t requests) {
  try {
    all_.reserve(requests);
    open_.reserve(requests);
    sorted_.reserve(requests);
    // One more start than byte values, so that bucket 255 can read its end too.
    starts_.assign(kByteValues + 1, 0);
  } catch (...) {
    return false;
  }
  return true;
}

void PatternBuckets::clear() {
  all_.clear();
  open_.clear();
  sorted_.clear();
  std::fill(starts_.begin(), starts_.end(), 0);
}

void PatternBuckets::add(const Form83& pattern, uint32_t request) {
  PatternEntry entry;
  entry.request = request;
  entry.first = static_cast<unsigned char>(pattern.chars[0]);
  entry.second = static_cast<unsigned char>(pattern.chars[1]);
  all_.push_back(entry);
  // finish leaves these out of the buckets, so a pattern stands either here or in one bucket.
  if (entry.first == '?') open_.push_back(entry);
}

// A counting sort by first character, stable, so each bucket keeps
// request order.
void PatternBuckets::finish() {
  std::fill(starts_.begin(), starts_.end(), 0);
  for (const PatternEntry& entry : all_) {
    // Counted one place up, so that the running sum gives starts. Requests 0, 1, 2 with leads A,
    // B, A give A = 0, B = 2, C = 3, and the sorted order 0, 2, 1.
    if (entry.first != '?') ++starts_[entry.first + 1];
  }
  for (std::size_t c = 0; c < kByteValues; ++c) starts_[c + 1] += starts_[c];
  sorted_.resize(starts_[kByteValues]);
  std::array<uint32_t, kByteValues> next{};
  // The fill positions move in a copy, since bucket still needs the starts.
  std::copy(starts_.begin(), starts_.end() - 1, next.begin());
  for (const PatternEntry& entry : all_) {
    if (entry.first != '?') sorted_[next[entry.first]++] = entry;
  }
}

bool name_part_may_match(const Form83& pattern, const char* field) {
  for (std::size_t i = 0; i < kNamePartLength; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    // The comparison ends here without ruling the name out: "a.txt" passes a pattern beginning
    // "AB", while "ax.txt" fails at its second character.
    if (c == '.' || c == '*' || c == '\0') return true;
    char want = pattern.chars[i];
    if (want != '?' && static_cast<char>(kLeadForms[c]) != want) return false;
  }
  return true;
}

FormLead form_lead(const NameKey& key) {
  unsigned char byte0 = static_cast<unsigned char>(key.low & 0xFF);
  unsigned char byte1 = static_cast<unsigned char>((key.low >> 8) & 0xFF);
  // A leading "*" or dot fills the rest of the name part alike; the bytes
  // after a name's end are zero and give blanks.
  FormLead lead;
  lead.first = kLeadForms[byte0];
  lead.second = byte0 == '*' || byte0 == '.' ? kLeadForms[byte0] : kLeadForms[byte1];
  return lead;
}
