// The gate of an index scan: whether a record's name may meet any request, from its first bytes.
#include "varnek/scan/record_gate.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/host/memory.h"
#include "common/index_records.h"
#include "varnek/scan/form_bytes.h"

namespace {

using form_bytes::kAsciiUpper;
using form_bytes::kByteValues;
using form_bytes::kFormBreaks;
using form_bytes::kLeadForms;

constexpr std::size_t kWordBits = 64;
constexpr uint32_t kQuadMix = 0x9E3779B1u;

// The bytes from 1 on that give a form character at the start of a name,
// in rising order: a letter in either case, a blank from a dot.
struct LeadBytes {
  std::array<unsigned char, 4> bytes{};
  std::size_t count = 0;
};

constexpr std::array<LeadBytes, kByteValues> make_lead_bytes() {
  std::array<LeadBytes, kByteValues> leads{};
  for (std::size_t byte = 1; byte < kByteValues; ++byte) {
    LeadBytes& lead = leads[kLeadForms[byte]];
    lead.bytes[lead.count++] = static_cast<unsigned char>(byte);
  }
  return leads;
}

constexpr std::array<LeadBytes, kByteValues> kLeadBytes = make_lead_bytes();

}  // namespace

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

namespace {

// Zeroed memory for the pairs, its pages made at once: the short names
// that every gate lets through touch every page of it. Running out of it
// goes where running out of memory for new goes.
uint16_t* zeroed_pairs(std::size_t count) {
  for (;;) {
    if (void* pairs = made_zero_pages(count * sizeof(uint16_t))) {
      return static_cast<uint16_t*>(pairs);
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void RecordGate::FreePairs::operator()(uint16_t* pairs) const {
  free_zero_pages(pairs, kPairs * sizeof(uint16_t));
}

RecordGate::RecordGate()
    : meets_(zeroed_pairs(kPairs)),
      thirds_(1),
      quads_((std::size_t{1} << kQuadBits) / kWordBits, 0) {
  static_assert(kNever == 0, "zeroed pairs meet nothing");
  thirds_[0].fill(~uint64_t{0});
}

void RecordGate::clear() {
  if (every_pair_set_) {
    std::memset(meets_.get(), 0, kPairs * sizeof(uint16_t));
  } else {
    for (uint32_t pair : set_pairs_) meets_[pair] = kNever;
  }
  set_pairs_.clear();
  every_pair_set_ = false;
  thirds_.resize(1);
  std::fill(quads_.begin(), quads_.end(), 0);
  patterns_ = false;
  empty_ = true;
}

void RecordGate::set(std::size_t first, std::size_t second, unsigned char meets,
                     const ThirdBytes* thirds) {
  const char bytes[2] = {static_cast<char>(first), static_cast<char>(second)};
  std::size_t pair = pair_of(bytes);
  uint16_t& at = meets_[pair];
  if (at == kNever) set_pairs_.push_back(static_cast<uint32_t>(pair));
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
    std::fill(meets_.get(), meets_.get() + kPairs, kAlways);
    every_pair_set_ = true;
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
  const LeadBytes& firsts = kLeadBytes[want_first];
  for (std::size_t f = 0; f < firsts.count; ++f) {
    std::size_t first = firsts.bytes[f];
    auto set_pair = [&](std::size_t second) {
      bool plain_lead = !kFormBreaks[first] && !kFormBreaks[second];
      set(first, second, meets, plain_lead ? &third : nullptr);
    };
    // A leading "*" fills the name part with "?", a leading dot with
    // blanks; a dot in second place also gives a blank.
    bool fills = first == '*' || first == '.';
    unsigned char filled = first == '*' ? '?' : ' ';
    if (want_second == '?' || (fills && filled == want_second)) {
      for (std::size_t second = 1; second < kByteValues; ++second) set_pair(second);
    } else if (!fills) {
      const LeadBytes& seconds = kLeadBytes[want_second];
      for (std::size_t s = 0; s < seconds.count; ++s) set_pair(seconds.bytes[s]);
    }
  }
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
  const uint16_t* meets = meets_.get();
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
  const uint16_t* meets = meets_.get();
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
