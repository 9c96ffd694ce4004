// Texts read as code page 437 that hold UTF-8 as well: where each coding first shows.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the UTF-8 character that begins at bytes[at], when it is
// one that an editor writing UTF-8 would have put there: a well-formed
// sequence of two bytes for a Latin-1 letter or sign or a character that
// code page 437 has, or one of three or four bytes. 0 for anything else,
// so that code page 437 box lines ("\xCD\xBB" is a Greek letter in UTF-8)
// are not taken for UTF-8.
std::size_t utf8_character_length(std::string_view bytes, std::size_t at);

// The first line of a text that holds a UTF-8 character, and the first that
// holds a code page 437 byte (a byte beyond ASCII that is no such
// character); 0 while there is none.
struct CodingLines {
  int utf8 = 0;
  int cp437 = 0;
  bool mixed() const { return utf8 > 0 && cp437 > 0; }
};

// Looks at one piece of the text, which stands in line number line.
void scan_coding(std::string_view piece, int line, CodingLines& lines);
