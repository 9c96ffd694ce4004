// The tables by which an index scan finds the requests a record may meet.
#include "varnek/scan/scan_tables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/text.h"

namespace {

constexpr std::size_t kByteValues = 256;
constexpr int kHashBits = 64;
// The slots are at most an eighth full, so that a record whose name is not
// requested mostly meets an empty slot.
constexpr std::size_t kMinSlots = 64;
constexpr std::size_t kSlotsPerName = 8;
constexpr std::size_t kNamePartLength = 8;  // of an 8.3 form, before its dot

constexpr std::array<unsigned char, kByteValues> make_ascii_upper() {
  std::array<unsigned char, kByteValues> upper{};
  for (std::size_t byte = 0; byte < kByteValues; ++byte) {
    unsigned char c = static_cast<unsigned char>(byte);
    upper[byte] = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
  }
  return upper;
}

constexpr std::array<unsigned char, kByteValues> kAsciiUpper = make_ascii_upper();

// The character of an 8.3 form that a byte at the start of a name gives:
// blanks for the empty name and a leading dot, "?" for "*", ASCII upper
// case for letters. For any other byte before the first dot or "*" of a
// name, it is the upper case that the form holds.
constexpr std::array<unsigned char, kByteValues> make_lead_forms() {
  std::array<unsigned char, kByteValues> forms = kAsciiUpper;
  forms[0] = ' ';
  forms['.'] = ' ';
  forms['*'] = '?';
  return forms;
}

constexpr std::array<unsigned char, kByteValues> kLeadForms = make_lead_forms();

// The bytes after which a name's 8.3 form is no longer the name in upper
// case: its end, a dot, a "*" and the separators where a form begins anew.
constexpr std::array<bool, kByteValues> make_form_breaks() {
  std::array<bool, kByteValues> breaks{};
  for (unsigned char c : {'\0', '.', '*', '\\', ':'}) breaks[c] = true;
  return breaks;
}

constexpr std::array<bool, kByteValues> kFormBreaks = make_form_breaks();

constexpr std::size_t kWordBits = 64;
constexpr uint32_t kQuadMix = 0x9E3779B1u;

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

namespace {

// The upper-cased first four bytes of a name as one number, when none of
// them breaks its 8.3 form; false otherwise.
bool quad_of(const char* chars, uint32_t& quad) {
  quad = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>(chars[i]);
    if (kFormBreaks[c]) return false;
    quad = quad << 8 | kAsciiUpper[c];
  }
  return true;
}

}  // namespace

RecordGate::RecordGate()
    : meets_(kPairs, kNever), thirds_(1), quads_((std::size_t{1} << kQuadBits) / kWordBits, 0) {
  thirds_[0].fill(~uint64_t{0});
}

void RecordGate::clear() {
  std::fill(meets_.begin(), meets_.end(), kNever);
  thirds_.resize(1);
  std::fill(quads_.begin(), quads_.end(), 0);
  patterns_ = false;
  empty_ = true;
}

void RecordGate::set(std::size_t first, std::size_t second, unsigned char meets,
                     const ThirdBytes* thirds) {
  const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
  uint16_t& at = meets_[pair_of(bytes)];
  unsigned kind = at & kKindMask;
  unsigned third = at >> kThirdShift;
  if (thirds == nullptr) {
    third = 0;
  } else if (kind == kNever) {
    // A pair seen first takes a set of its own, while there are numbers.
    if (thirds_.size() < kMaxThirds) {
      third = static_cast<unsigned>(thirds_.size());
      thirds_.push_back(*thirds);
    }
  } else if (third != 0) {
    for (std::size_t word = 0; word < thirds->size(); ++word) {
      thirds_[third][word] |= (*thirds)[word];
    }
  }
  kind = std::max<unsigned>(kind, meets);
  at = static_cast<uint16_t>(third << kThirdShift | kind);
}

void RecordGate::add_quad(const char* chars) {
  uint32_t quad = 0;
  if (!quad_of(chars, quad)) return;
  uint32_t bit = (quad * kQuadMix) >> (32 - kQuadBits);
  quads_[bit / kWordBits] |= uint64_t{1} << (bit % kWordBits);
}

// A name whose first four bytes break its form (a short name among them)
// is let through; the others only when an added name or pattern begins
// with the same four characters. A name that matches a plain name begins
// with its bytes; one that matches a pattern without "?" in its first four
// characters, and whose first four bytes do not break its form, begins
// with them in upper case.
bool RecordGate::quad_may_meet(const char* field) const {
  uint32_t quad = 0;
  if (!quad_of(field, quad)) return true;
  uint32_t bit = (quad * kQuadMix) >> (32 - kQuadBits);
  return (quads_[bit / kWordBits] >> (bit % kWordBits)) & 1;
}

// Names shorter than two bytes are tested by every record that short: all
// pairs with a NUL, whatever follows it. Their first four bytes break the
// form, so the quad test lets them through.
void RecordGate::open_short_names() {
  if (!empty_) return;
  empty_ = false;
  for (std::size_t other = 0; other < kByteValues; ++other) {
    set(0, other, kByQuad);
    set(other, 0, kByQuad);
  }
}

void RecordGate::add_plain(const NameKey& key) {
  open_short_names();
  if (key.length < 2) return;
  char chars[kQuadLength];
  for (std::size_t i = 0; i < kQuadLength; ++i) {
    chars[i] = static_cast<char>((key.low >> (8 * i)) & 0xFF);
  }
  // A name that equals the key has its third byte (the NUL after a name
  // of two).
  ThirdBytes third{};
  unsigned char byte = static_cast<unsigned char>(chars[2]);
  third[byte / 64] |= uint64_t{1} << (byte % 64);
  set(static_cast<unsigned char>(chars[0]), static_cast<unsigned char>(chars[1]), kByQuad,
      &third);
  // A name shorter than four bytes ends in a NUL there.
  add_quad(chars);
}

// Sets every pair of first bytes (no NUL among them) whose 8.3 form begins
// with characters the pattern takes: to be decided by the first four bytes
// when the pattern has no "?" among its first four characters.
void RecordGate::add_pattern(const Form83& pattern) {
  open_short_names();
  patterns_ = true;
  unsigned char want_first = static_cast<unsigned char>(pattern.chars[0]);
  unsigned char want_second = static_cast<unsigned char>(pattern.chars[1]);
  if (want_first == '?') {
    std::fill(meets_.begin(), meets_.end(), kAlways);
    return;
  }
  bool by_quad = std::find(pattern.chars.begin(), pattern.chars.begin() + kQuadLength, '?') ==
                 pattern.chars.begin() + kQuadLength;
  if (by_quad) add_quad(pattern.chars.data());
  unsigned char meets = by_quad ? kByQuad : kAlways;
  // Where neither of the first two bytes breaks the form, the third gives
  // its third character: upper-cased, or a break of its own.
  ThirdBytes third{};
  unsigned char want_third = static_cast<unsigned char>(pattern.chars[2]);
  for (std::size_t byte = 0; byte < kByteValues; ++byte) {
    if (want_third == '?' || kFormBreaks[byte] || kAsciiUpper[byte] == want_third) {
      third[byte / 64] |= uint64_t{1} << (byte % 64);
    }
  }
  for (std::size_t first = 1; first < kByteValues; ++first) {
    if (kLeadForms[first] != want_first) continue;
    for (std::size_t second = 1; second < kByteValues; ++second) {
      // A leading "*" fills the name part with "?", a leading dot with
      // blanks; a dot in second place also gives a blank.
      unsigned char form = first == '*' ? '?' : first == '.' ? ' ' : kLeadForms[second];
      if (want_second != '?' && form != want_second) continue;
      bool plain_lead = !kFormBreaks[first] && !kFormBreaks[second];
      set(first, second, meets, plain_lead ? &third : nullptr);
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

namespace {

constexpr std::size_t kMarkGroup = 4;  // records tested at once

#if defined(__SSE2__)
// Whether any of the group's name fields (NUL and leftovers alike) holds
// a "\" or ":" byte.
bool group_may_be_separated(const char* fields) {
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i colon = _mm_set1_epi8(':');
  __m128i any = _mm_setzero_si128();
  for (std::size_t j = 0; j < kMarkGroup; ++j) {
    __m128i field = _mm_loadu_si128(
        reinterpret_cast<const __m128i*>(fields + j * kMainRecordSize));
    any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(field, backslash),
                                         _mm_cmpeq_epi8(field, colon)));
  }
  return _mm_movemask_epi8(any) != 0;
}
#else
constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighs = 0x8080808080808080u;

// Nonzero when a byte of the word is zero.
constexpr uint64_t zero_bytes(uint64_t word) { return (word - kOnes) & ~word & kHighs; }

bool group_may_be_separated(const char* fields) {
  uint64_t any = 0;
  for (std::size_t j = 0; j < kMarkGroup; ++j) {
    for (std::size_t half = 0; half < kMainNameField; half += sizeof(uint64_t)) {
      uint64_t word;
      std::memcpy(&word, fields + j * kMainRecordSize + half, sizeof word);
      any |= zero_bytes(word ^ (kOnes * '\\')) | zero_bytes(word ^ (kOnes * ':'));
    }
  }
  return any != 0;
}
#endif

}  // namespace

#if defined(__SSE2__)
bool name_separated(const char* field) {
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field));
  unsigned separators = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(':')))));
  unsigned nuls = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  // The bytes up to the first NUL, or all of them without one.
  return (separators & (nuls ^ (nuls - 1))) != 0;
}
#else
bool name_separated(const char* field) {
  for (std::size_t i = 0; i < kMainNameField; ++i) {
    char c = field[i];
    if (c == '\0') return false;
    if (c == '\\' || c == ':') return true;
  }
  return false;
}
#endif

// The first record of the group that may meet or, when the group may be
// separated, whose name is; kMarkGroup when none. Kept out of the loop
// that calls it, which then holds only the quick tests.
[[gnu::noinline]] std::size_t RecordGate::first_in_group(const char* at, bool may_be_separated,
                                                         bool& separated) const {
  for (std::size_t j = 0; j < kMarkGroup; ++j) {
    const char* field = at + j * kMainRecordSize;
    separated = may_be_separated && name_separated(field);
    if (separated || may_meet(field)) return j;
  }
  return kMarkGroup;
}

[[gnu::noinline]] bool RecordGate::group_third_passes(const char* at, std::size_t stride) const {
  const uint16_t* meets = meets_.data();
  unsigned passes = 0;
  for (std::size_t j = 0; j < kMarkGroup; ++j) {
    const char* field = at + j * stride;
    passes |= third_passes(meets[pair_of(field)], field);
  }
  return passes != 0;
}

// Both tests of a group at once; only a group that either lets through is
// gone over record by record.
std::size_t RecordGate::first_meeting_or_separated(const char* fields, std::size_t from,
                                                   std::size_t end, bool& separated) const {
  const uint16_t* meets = meets_.data();
  for (; from + kMarkGroup <= end; from += kMarkGroup) {
    const char* at = fields + from * kMainRecordSize;
    uint16_t m0 = meets[pair_of(at)];
    uint16_t m1 = meets[pair_of(at + kMainRecordSize)];
    uint16_t m2 = meets[pair_of(at + 2 * kMainRecordSize)];
    uint16_t m3 = meets[pair_of(at + 3 * kMainRecordSize)];
    bool may_be_separated = group_may_be_separated(at);
    if (!may_be_separated) {
      if ((m0 | m1 | m2 | m3) == 0) continue;
      // With many names most pairs are met: their third bytes decide,
      // tested here at once (with patterns, requests are mostly many).
      if ((third_passes(m0, at) | third_passes(m1, at + kMainRecordSize) |
           third_passes(m2, at + 2 * kMainRecordSize) |
           third_passes(m3, at + 3 * kMainRecordSize)) == 0) {
        continue;
      }
    }
    std::size_t j = first_in_group(at, may_be_separated, separated);
    if (j < kMarkGroup) return from + j;
  }
  for (; from < end; ++from) {
    const char* field = fields + from * kMainRecordSize;
    separated = name_separated(field);
    if (separated || may_meet(field)) return from;
  }
  separated = false;
  return end;
}

void SeparatorMarks::mark(std::string_view block) {
  const char* fields = block.data() + kMainNameAt;
  const std::size_t count = block.size() / kMainRecordSize;
  std::size_t words = (count + kBitsPerWord - 1) / kBitsPerWord;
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
