// The tables by which an index scan finds the requests a record may meet.
#include "varnek/requests/scan_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/text.h"

namespace {

constexpr std::size_t kByteValues = 256;
constexpr int kHashBits = 64;
// The slots are at most an eighth full, so that a record whose name is not
// requested mostly meets an empty slot.
constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kSlotsPerName = 8;
constexpr std::size_t kNamePartLength = 8;  // of an 8.3 form, before its dot

// The character of an 8.3 form that a byte at the start of a name gives:
// blanks for the empty name and a leading dot, "?" for "*", ASCII upper
// case for letters. For any other byte before the first dot or "*" of a
// name, it is the upper case that the form holds.
constexpr std::array<unsigned char, kByteValues> make_lead_forms() {
  std::array<unsigned char, kByteValues> forms{};
  for (std::size_t byte = 0; byte < kByteValues; ++byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    forms[byte] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
  }
  forms[0] = ' ';
  forms['.'] = ' ';
  forms['*'] = '?';
  return forms;
}

constexpr std::array<unsigned char, kByteValues> kLeadForms = make_lead_forms();

}  // namespace

bool PlainNameTable::reset(std::size_t requests) {
  std::size_t slots = kMinSlots;
  while (slots < kSlotsPerName * requests) slots *= 2;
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
  std::fill(slots_.begin(), slots_.end(), kNoRequest);
  empty_ = true;
}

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
  if (empty_) return kNoRequest;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = first_slot(key); slots_[slot] != kNoRequest; slot = (slot + 1) & mask) {
    if (keys_[slot] == key) return slots_[slot];
  }
  return kNoRequest;
}

RecordGate::RecordGate() : bits_(kPairs / kBitsPerWord, 0) {}

void RecordGate::clear() {
  std::fill(bits_.begin(), bits_.end(), 0);
  patterns_ = false;
  empty_ = true;
}

void RecordGate::set(std::size_t first, std::size_t second) {
  std::size_t pair = first + second * kByteValues;  // byte 0 in the low bits
  bits_[pair / kBitsPerWord] |= uint64_t{1} << (pair % kBitsPerWord);
}

// Names shorter than two bytes are tested by every record that short: all
// pairs with a NUL, whatever follows it.
void RecordGate::open_short_names() {
  if (!empty_) return;
  empty_ = false;
  for (std::size_t other = 0; other < kByteValues; ++other) {
    set(0, other);
    set(other, 0);
  }
}

void RecordGate::add_plain(const NameKey& key) {
  open_short_names();
  if (key.length >= 2) set(key.low & 0xFF, (key.low >> 8) & 0xFF);
}

// Sets every pair of first bytes (no NUL among them) whose 8.3 form begins
// with characters the pattern takes.
void RecordGate::add_pattern(const Form83& pattern) {
  open_short_names();
  patterns_ = true;
  unsigned char want_first = static_cast<unsigned char>(pattern.chars[0]);
  unsigned char want_second = static_cast<unsigned char>(pattern.chars[1]);
  if (want_first == '?') {
    std::fill(bits_.begin(), bits_.end(), ~uint64_t{0});
    return;
  }
  for (std::size_t first = 1; first < kByteValues; ++first) {
    if (kLeadForms[first] != want_first) continue;
    for (std::size_t second = 1; second < kByteValues; ++second) {
      // A leading "*" fills the name part with "?", a leading dot with
      // blanks; a dot in second place also gives a blank.
      unsigned char form = first == '*' ? '?' : first == '.' ? ' ' : kLeadForms[second];
      if (want_second == '?' || form == want_second) set(first, second);
    }
  }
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
  std::size_t words = (block.size() / kMainRecordSize + kBitsPerWord - 1) / kBitsPerWord;
  std::fill(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(words), 0);
  mark_byte(block, '\\');
  mark_byte(block, ':');
}

// Both bytes are rare in names, but the numbers after the name field hold
// them now and then; only those inside a name count.
void SeparatorMarks::mark_byte(std::string_view block, char byte) {
  const char* begin = block.data();
  const char* end = begin + block.size();
  for (const char* at = begin; at < end;) {
    const void* found = std::memchr(at, byte, static_cast<std::size_t>(end - at));
    if (found == nullptr) return;
    const char* hit = static_cast<const char*>(found);
    std::size_t offset = static_cast<std::size_t>(hit - begin);
    std::size_t record = offset / kMainRecordSize;
    std::size_t in_field = offset % kMainRecordSize - kMainNameAt;
    const char* field = begin + record * kMainRecordSize + kMainNameAt;
    if (in_field < kMainNameField && std::memchr(field, '\0', in_field) == nullptr) {
      bits_[record / kBitsPerWord] |= uint64_t{1} << (record % kBitsPerWord);
    }
    at = hit + 1;
  }
}

bool PatternBuckets::reset(std::size_t requests) {
  try {
    all_.reserve(requests);
    open_.reserve(requests);
    sorted_.reserve(requests);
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
  if (entry.first == '?') open_.push_back(entry);
}

// A counting sort by first character, stable, so each bucket keeps
// request order.
void PatternBuckets::finish() {
  std::fill(starts_.begin(), starts_.end(), 0);
  for (const PatternEntry& entry : all_) {
    if (entry.first != '?') ++starts_[entry.first + 1];
  }
  for (std::size_t c = 0; c < kByteValues; ++c) starts_[c + 1] += starts_[c];
  sorted_.resize(starts_[kByteValues]);
  std::array<uint32_t, kByteValues> next{};
  std::copy(starts_.begin(), starts_.end() - 1, next.begin());
  for (const PatternEntry& entry : all_) {
    if (entry.first != '?') sorted_[next[entry.first]++] = entry;
  }
}

bool name_part_may_match(const Form83& pattern, const char* field) {
  for (std::size_t i = 0; i < kNamePartLength; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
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
