// Little-endian integers in byte buffers, the byte order of every index file and packet field.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace little_endian_detail {

inline constexpr unsigned kByteBits = 8;
inline constexpr unsigned kByteMask = 0xFF;

template <typename Word>
Word load(const char* at) {
  Word value = 0;
  std::memcpy(&value, at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) {
    Word swapped = 0;
    for (std::size_t i = 0; i < sizeof value; ++i) {
      Word byte = (value >> (kByteBits * i)) & kByteMask;
      swapped = static_cast<Word>((swapped << kByteBits) | byte);
    }
    value = swapped;
  }
  return value;
}

template <typename Word>
void store(char* at, Word value) {
  for (std::size_t i = 0; i < sizeof value; ++i) {
    at[i] = static_cast<char>((value >> (kByteBits * i)) & kByteMask);
  }
}

template <typename Word>
void append(std::string& out, Word value) {
  for (std::size_t i = 0; i < sizeof value; ++i) {
    out += static_cast<char>((value >> (kByteBits * i)) & kByteMask);
  }
}

}  // namespace little_endian_detail

// The integer whose bytes start at at, the least significant first.
inline uint16_t load_le16(const char* at) { return little_endian_detail::load<uint16_t>(at); }
inline uint32_t load_le32(const char* at) { return little_endian_detail::load<uint32_t>(at); }
inline uint64_t load_le64(const char* at) { return little_endian_detail::load<uint64_t>(at); }
inline int32_t load_le32_signed(const char* at) { return static_cast<int32_t>(load_le32(at)); }

// Writes the integer's bytes from at on, the least significant first.
inline void store_le16(char* at, uint16_t value) { little_endian_detail::store(at, value); }
inline void store_le32(char* at, uint32_t value) { little_endian_detail::store(at, value); }
inline void store_le64(char* at, uint64_t value) { little_endian_detail::store(at, value); }

// Appends the integer's bytes to out, the least significant first.
inline void append_le16(std::string& out, uint16_t value) {
  little_endian_detail::append(out, value);
}
inline void append_le32(std::string& out, uint32_t value) {
  little_endian_detail::append(out, value);
}
inline void append_le64(std::string& out, uint64_t value) {
  little_endian_detail::append(out, value);
}
