// The gate of an index scan: whether a record's name may meet any request, from its first bytes.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "varnek/scan/name_forms.h"
#include "varnek/scan/name_key.h"

inline constexpr uint32_t kNoRequest = UINT32_MAX;

// A quick and exact first test of a record's name: false only when no
// added plain name and no added wildcard pattern can match it. It looks at
// the first two bytes of the raw name field; for most pairs that an added
// name sets, at the third byte, which must be one the names of that pair
// allow; and, for the pairs that plain names and patterns without "?" in
// their first four characters set, at the first four bytes upper-cased,
// so that most records are passed over without a hash or an 8.3 form. A
// name that holds "\" or ":" must also be let through while patterns are
// added (its 8.3 form begins after them), which first_meeting_or_separated
// does in the same pass.
class RecordGate {
 public:
  RecordGate();
  void clear();
  void add_plain(const NameKey& key);
  void add_pattern(const Form83& pattern);
  bool empty() const { return empty_; }
  bool has_patterns() const { return patterns_; }
  // Whether the first two bytes of a name field may meet an added name or
  // pattern; once anything is added, names shorter than two bytes may.
  bool pair_may_meet(const char* field) const {
    return (meets_[pair_of(field)] & kKindMask) != kNever;
  }
  // Whether a name field may meet an added name or pattern: by its first
  // two bytes, then its third and, where they do not decide, its first four.
  bool may_meet(const char* field) const {
    uint16_t meets = meets_[pair_of(field)];
    unsigned kind = meets & kKindMask;
    if (kind == kNever || !third_allowed(meets, field)) return false;
    return kind == kAlways || quad_may_meet(field);
  }
  // The first record from..end (fields stride bytes apart) whose name may
  // meet, or end. Four records are tested at a time: nearly all fail.
  std::size_t first_meeting(const char* fields, std::size_t stride,
                            std::size_t from, std::size_t end) const {
    const uint16_t* meets = meets_.get();
    for (; from + 4 <= end; from += 4) {
      const char* at = fields + from * stride;
      unsigned any = meets[pair_of(at)] | meets[pair_of(at + stride)] |
                     meets[pair_of(at + 2 * stride)] | meets[pair_of(at + 3 * stride)];
      if (any == kNever) continue;
      // With many names most pairs are met: their third bytes decide.
      if (!group_third_passes(at, stride)) continue;
      for (std::size_t j = 0; j < 4; ++j) {
        if (may_meet(at + j * stride)) return from + j;
      }
    }
    while (from < end && !may_meet(fields + from * stride)) ++from;
    return from;
  }
  // The first record from..end of a block of whole main records (their
  // name fields at fields) that may meet or whose name holds "\" or ":",
  // or end: both tests in one pass over the records. Separated tells
  // whether the name of the record found holds one of them.
  std::size_t first_meeting_or_separated(const char* fields, std::size_t from,
                                         std::size_t end, bool& separated) const;

 private:
  static constexpr std::size_t kByteValues = 256;
  static constexpr std::size_t kPairs = kByteValues * kByteValues;

  // The first two bytes of a field as one number, byte 0 in the low bits.
  static std::size_t pair_of(const char* field) {
    if constexpr (std::endian::native == std::endian::little) {
      uint16_t pair;
      std::memcpy(&pair, field, sizeof pair);
      return pair;
    } else {
      return static_cast<unsigned char>(field[0]) +
             static_cast<std::size_t>(static_cast<unsigned char>(field[1])) * kByteValues;
    }
  }
  // What the first two bytes of a name tell: it meets nothing, the first
  // four bytes decide, or it may meet.
  static constexpr unsigned char kNever = 0;
  static constexpr unsigned char kByQuad = 1;
  static constexpr unsigned char kAlways = 2;
  // An entry of meets_ is the kind in its low bits and, above them, the
  // number of the set of third bytes the pair allows (0: any third byte).
  static constexpr unsigned kKindMask = 3;
  static constexpr unsigned kThirdShift = 2;
  static constexpr std::size_t kMaxThirds = std::size_t{1} << (16 - kThirdShift);
  using ThirdBytes = std::array<uint64_t, kByteValues / 64>;

  // Set 0 holds every byte, so that the test needs no branch.
  bool third_allowed(uint16_t meets, const char* field) const {
    unsigned char byte = static_cast<unsigned char>(field[2]);
    return (thirds_[meets >> kThirdShift][byte / 64] >> (byte % 64)) & 1;
  }
  // Whether a record of the group of four (stride bytes apart) has a pair
  // that is met and a third byte it allows. Kept out of the loops that call
  // it, which then hold only the quick tests.
  bool group_third_passes(const char* at, std::size_t stride) const;
  // 1 when the pair is met and the third byte allowed, else 0.
  unsigned third_passes(uint16_t meets, const char* field) const {
    return static_cast<unsigned>(meets != kNever) & static_cast<unsigned>(third_allowed(meets, field));
  }
  static constexpr std::size_t kQuadBits = 16;
  static constexpr std::size_t kQuadLength = 4;

  std::size_t first_in_group(const char* at, bool may_be_separated, bool& separated) const;
  bool quad_may_meet(const char* field) const;
  // Lets the pair through as meets says; third bytes, when given, are the
  // ones a name of that pair needs (any when none is given).
  void set(std::size_t first, std::size_t second, unsigned char meets,
           const ThirdBytes* thirds = nullptr);
  void add_quad(const char* chars);
  void open_short_names();

  struct FreePairs {
    void operator()(uint16_t* pairs) const;
  };
  // By pair_of. Made zero (kNever) by the system, all its pages at once;
  // clear puts back what was set.
  std::unique_ptr<uint16_t[], FreePairs> meets_;
  std::vector<uint32_t> set_pairs_;  // the pairs set since the last clear
  bool every_pair_set_ = false;      // a pattern let every pair through
  std::vector<ThirdBytes> thirds_;  // 0 stands for any third byte
  // A bit for each hash of the upper-cased first four bytes that an added
  // name or pattern begins with.
  std::vector<uint64_t> quads_;
  bool patterns_ = false;  // a pattern was added
  bool empty_ = true;
};

// Whether the name of a main record's name field (before its NUL) holds
// "\" or ":".
bool name_separated(const char* field);
