// Names of the main index as fixed-width keys, compared and hashed without allocation.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/index_records.h"

// A name of at most kMainNameField bytes as two words, byte i of the name
// in bits 8i to 8i + 7 of its word, zero after its end, so that equal keys
// are equal names.
struct NameKey {
  uint64_t low = 0;
  uint64_t high = 0;
  std::size_t length = 0;
  bool operator==(const NameKey&) const = default;
};

namespace name_key_detail {

inline constexpr std::size_t kWordBytes = 8;
static_assert(kMainNameField == 2 * kWordBytes, "a name field is two words");
inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load_word(const char* bytes) {
  uint64_t word = 0;
  std::memcpy(&word, bytes, kWordBytes);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (std::size_t i = 0; i < kWordBytes; ++i) {
      swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
    }
    word = swapped;
  }
  return word;
}

// The high bit of each zero byte; exact for the first zero byte (a false
// mark only ever lies above a true one).
inline uint64_t zero_bytes(uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// The word with its bytes from position count on set to zero.
inline uint64_t keep_bytes(uint64_t word, std::size_t count) {
  return count >= kWordBytes ? word : word & ((uint64_t{1} << (8 * count)) - 1);
}

// Whether one of the first count bytes of the word is the byte.
inline bool word_has_byte(uint64_t word, std::size_t count, unsigned char byte) {
  return (zero_bytes(word ^ (kOnes * byte)) & keep_bytes(kHighBits, count)) != 0;
}

}  // namespace name_key_detail

// The key of a raw record's name field, up to its NUL (the whole field when
// it has none); the bytes after the NUL are not significant.
inline NameKey field_name_key(const char* field) {
  using namespace name_key_detail;
  NameKey key;
  key.low = load_word(field);
  std::size_t length = static_cast<std::size_t>(std::countr_zero(zero_bytes(key.low))) / 8;
  if (length < kWordBytes) {
    key.low = keep_bytes(key.low, length);
    key.length = length;
    return key;
  }
  key.high = load_word(field + kWordBytes);
  std::size_t more = static_cast<std::size_t>(std::countr_zero(zero_bytes(key.high))) / 8;
  key.high = keep_bytes(key.high, more);
  key.length = kWordBytes + more;
  return key;
}

// The key of a text; false when the text is longer than a name field, so
// that no record's name can equal it.
inline bool text_name_key(std::string_view text, NameKey& key) {
  using namespace name_key_detail;
  if (text.size() > kMainNameField) return false;
  char field[kMainNameField] = {};
  std::memcpy(field, text.data(), text.size());
  key.low = load_word(field);
  key.high = load_word(field + kWordBytes);
  key.length = text.size();
  return true;
}

// A hash whose high bits depend on every byte of the name.
inline uint64_t name_key_hash(const NameKey& key) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  constexpr int kTurn = 31;
  return ((key.low ^ std::rotl(key.high, kTurn)) + key.length) * kMix;
}

// Whether the name holds "\" or ":", after which an 8.3 form begins anew.
inline bool name_key_has_separator(const NameKey& key) {
  using namespace name_key_detail;
  std::size_t low_count = key.length < kWordBytes ? key.length : kWordBytes;
  std::size_t high_count = key.length - low_count;
  return word_has_byte(key.low, low_count, '\\') || word_has_byte(key.low, low_count, ':') ||
         word_has_byte(key.high, high_count, '\\') || word_has_byte(key.high, high_count, ':');
}
