// The tables by which an index scan finds the requests a record may meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "varnek/requests/index_lookup.h"
#include "varnek/requests/name_key.h"

inline constexpr uint32_t kNoRequest = UINT32_MAX;

// Plain request names by hash: for a name, the first request of that name
// and, from each request, the next one of the same name, in request order.
class PlainNameTable {
 public:
  // Sizes the table for up to requests names; false when memory runs out.
  bool reset(std::size_t requests);
  void clear();
  // Adds a request; requests are added in increasing order.
  void add(const NameKey& key, uint32_t request);
  bool empty() const { return empty_; }
  // The first request of the name, or kNoRequest.
  uint32_t first(const NameKey& key) const;
  uint32_t next(uint32_t request) const { return next_[request]; }

 private:
  std::size_t first_slot(const NameKey& key) const {
    return static_cast<std::size_t>(name_key_hash(key) >> shift_);
  }

  std::vector<uint32_t> slots_;
  std::vector<NameKey> keys_;
  std::vector<uint32_t> next_;
  std::vector<uint32_t> tail_;
  int shift_ = 0;
  bool empty_ = true;
};

// A quick and exact first test of a record's name: false only when no
// added plain name and no added wildcard pattern can match it. It looks at
// the first two bytes of the name, so that most records are passed over
// without a hash or an 8.3 form.
class RecordGate {
 public:
  RecordGate();
  void clear();
  void add_plain(const NameKey& key);
  void add_pattern(const Form83& pattern);
  bool empty() const { return empty_; }
  bool may_meet(const NameKey& key) const {
    if (empty_) return false;
    if (open_ || key.length < 2) return true;
    std::size_t pair = static_cast<std::size_t>(key.low & kPairMask);
    if ((bits_[pair / kBitsPerWord] >> (pair % kBitsPerWord)) & 1) return true;
    // The 8.3 form of a name with "\" or ":" begins after it.
    return patterns_ && name_key_has_separator(key);
  }

 private:
  static constexpr std::size_t kBitsPerWord = 64;
  static constexpr std::size_t kPairs = 256 * 256;
  static constexpr uint64_t kPairMask = kPairs - 1;  // the first two bytes

  void set(std::size_t first, std::size_t second);

  std::vector<uint64_t> bits_;
  bool open_ = false;      // a pattern begins with "?"
  bool patterns_ = false;  // a pattern was added
  bool empty_ = true;
};

// The first character of the 8.3 form of a name without "\" or ":".
int form_first_char(const NameKey& key, const char* field);
