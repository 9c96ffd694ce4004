// The tables by which an index scan finds the requests a record may meet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "varnek/scan/name_forms.h"
#include "varnek/scan/name_key.h"
#include "varnek/scan/record_gate.h"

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

// The records of a block of whole main records whose name (the name field
// before its NUL) holds "\" or ":", marked for a whole block at once.
class SeparatorMarks {
 public:
  // Sizes the marks for blocks of up to records records; false when memory
  // runs out.
  bool reset(std::size_t records);
  // Marks the records of the block, which holds at most the records given
  // to reset.
  void mark(std::string_view block);
  bool marked(std::size_t record) const {
    return (bits_[record / kBitsPerWord] >> (record % kBitsPerWord)) & 1;
  }
  // Whether any of the records that share a word of marks with the record
  // is marked.
  bool any_near(std::size_t record) const { return bits_[record / kBitsPerWord] != 0; }
  static constexpr std::size_t kBitsPerWord = 64;

 private:
  std::vector<uint64_t> bits_;
};

// A wildcard request with the first two characters of its pattern's 8.3
// form, so that a scan rules most names out without the pattern.
struct PatternEntry {
  uint32_t request = 0;
  unsigned char first = 0;
  unsigned char second = 0;
};

// The quiet wildcard requests with a pattern, in request order: all of
// them, and split by the first character of the pattern's 8.3 form, those
// beginning with "?" in a list of their own that every name meets.
class PatternBuckets {
 public:
  // Sizes the lists for up to requests patterns; false when memory runs out.
  bool reset(std::size_t requests);
  void clear();
  // Adds a request; requests are added in increasing order.
  void add(const Form83& pattern, uint32_t request);
  // Sorts the requests added since clear into their lists.
  void finish();
  bool empty() const { return all_.empty(); }
  std::span<const PatternEntry> all() const { return {all_.data(), all_.size()}; }
  std::span<const PatternEntry> open() const { return {open_.data(), open_.size()}; }
  // The patterns that begin with the character (without the open ones).
  std::span<const PatternEntry> bucket(unsigned char first) const {
    return {sorted_.data() + starts_[first], sorted_.data() + starts_[first + 1]};
  }

 private:
  static constexpr std::size_t kByteValues = 256;

  std::vector<PatternEntry> all_;
  std::vector<PatternEntry> open_;
  std::vector<uint32_t> starts_;  // bucket c is sorted_[starts_[c], starts_[c + 1])
  std::vector<PatternEntry> sorted_;
};

// The first two characters of the 8.3 form of a name without "\" or ":",
// as far as it has a form.
struct FormLead {
  unsigned char first = 0;
  unsigned char second = 0;
};
FormLead form_lead(const NameKey& key);

// Whether a name with that lead may match the pattern: false only when a
// character of the pattern's first two is no "?" and differs.
inline bool lead_may_match(const PatternEntry& pattern, FormLead lead) {
  return (pattern.first == '?' || pattern.first == lead.first) &&
         (pattern.second == '?' || pattern.second == lead.second);
}

// Whether a name without "\" or ":" (its raw field) may match the pattern
// by the part before its first ".", "*" or end, at most the 8 characters
// of the name part: there the name's 8.3 form is the name in upper case,
// so a character that differs from a pattern character other than "?"
// rules the match out.
bool name_part_may_match(const Form83& pattern, const char* field);
