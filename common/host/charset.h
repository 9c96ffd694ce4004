// Code page 437 and UTF-8: the table between them, and text files in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The Unicode code point of a code page 437 byte (ASCII bytes as they are).
char32_t cp437_code_point(unsigned char byte);

// The code page 437 byte of a code point, or -1 when code page 437 has no
// form for it. Only ASCII and the upper half are used: the control bytes
// keep their meaning in text.
int cp437_byte_of(char32_t code);

// The character code page 437 keeps for one that editors write for the
// same glyph (the Greek beta for the sharp s); any other as it is.
char32_t cp437_glyph_character(char32_t code);

// How many bytes at the start are ASCII.
std::size_t ascii_prefix_length(const char* bytes, std::size_t length);

// Checks bytes, given in blocks, for being UTF-8 as a whole.
class Utf8Scan {
 public:
  // Takes the next block; false once the bytes are not UTF-8.
  bool feed(const char* bytes, std::size_t length);
  // Whether all bytes so far were UTF-8, no sequence is left unfinished and
  // at least one was a multi-byte sequence.
  bool is_utf8_text() const { return valid_ && pending_ == 0 && multibyte_; }

 private:
  bool valid_ = true;
  bool multibyte_ = false;
  int pending_ = 0;           // continuation bytes still expected
  unsigned char low_ = 0x80;  // bounds of the next continuation byte
  unsigned char high_ = 0xBF;
};

// Turns a block of UTF-8 into code page 437 in place and returns the new
// length. A sequence that the block ends in is left for the next block:
// its first byte is at the returned keep_from (the length when none), and
// the caller moves it before the next block. With at_end the block is the
// last one and nothing is kept. A character without a code page 437 form,
// and any byte that is not UTF-8, becomes "?"; the output positions of these
// go to replaced.
std::size_t utf8_block_to_cp437(char* bytes, std::size_t length, bool at_end,
                                std::size_t& keep_from,
                                std::vector<std::size_t>& replaced);

// The code points of bytes that are UTF-8 as a whole, appended to out;
// false when they are not (out then holds what came before the fault).
bool decode_utf8(std::string_view bytes, std::u32string& out);
