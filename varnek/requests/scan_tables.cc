// The tables by which an index scan finds the requests a record may meet.
#include "varnek/requests/scan_tables.h"

#include <algorithm>
#include <bit>

#include "common/text.h"

namespace {

constexpr std::size_t kByteValues = 256;
constexpr int kHashBits = 64;
// The slots are at most an eighth full, so that a record whose name is not
// requested mostly meets an empty slot.
constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kSlotsPerName = 8;

// The character of an 8.3 form that a byte at the start of a name gives:
// blanks for the empty name and a leading dot, "?" for "*", ASCII upper
// case for letters.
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
  open_ = false;
  patterns_ = false;
  empty_ = true;
}

void RecordGate::set(std::size_t first, std::size_t second) {
  std::size_t pair = first + second * kByteValues;  // byte 0 in the low bits
  bits_[pair / kBitsPerWord] |= uint64_t{1} << (pair % kBitsPerWord);
}

void RecordGate::add_plain(const NameKey& key) {
  empty_ = false;
  // Shorter names are tested by every record that short.
  if (key.length >= 2) set(key.low & 0xFF, (key.low >> 8) & 0xFF);
}

// Sets every pair of first bytes (no NUL among them) whose 8.3 form begins
// with characters the pattern takes.
void RecordGate::add_pattern(const Form83& pattern) {
  empty_ = false;
  patterns_ = true;
  unsigned char want_first = static_cast<unsigned char>(pattern.chars[0]);
  unsigned char want_second = static_cast<unsigned char>(pattern.chars[1]);
  if (want_first == '?') {
    open_ = true;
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

int form_first_char(const NameKey& key, const char* field) {
  return key.length == 0 ? ' ' : kLeadForms[static_cast<unsigned char>(field[0])];
}
