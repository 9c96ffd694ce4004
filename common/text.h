// Text helpers shared by varnek and tolvik: 1-based positions, trims, upper case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Positions count from 1 and 0 means "not found". A position below 1 is
// treated as 1 and a negative count as 0 (no caller is meant to pass one).

// Upper-cases ASCII letters and the code page 437 umlauts (0x84, 0x94, 0x81)
// in place; every other byte stays. Returns the same text.
std::string& text_upper(std::string& text);
// The table text_upper goes by: the upper case of each of the 256 bytes.
const unsigned char* text_upper_table();

// The first min(count, length) characters of source.
std::string text_left(std::string_view source, int32_t count);

// The last count characters of source, or all of it.
std::string text_right(std::string_view source, int32_t count);

// At most count characters of source from position on; empty past the end.
std::string text_mid(std::string_view source, int32_t position, int32_t count);

// Position of the last occurrence of c, or 0. NUL finds the terminator:
// length + 1.
int32_t text_last_pos(std::string_view text, char c);

// Position of the first occurrence of pattern, or 0. An empty pattern is
// found at 1, also in an empty text.
int32_t text_pos(std::string_view text, std::string_view pattern);

// Removes leading blanks, tabs, CR and LF in place.
void text_ltrim(std::string& text);

// Removes trailing blanks, CR and LF in place; a tab stops the removal.
std::string& text_rtrim(std::string& text);

// text_ltrim, then text_rtrim. Returns the same text.
std::string& text_trim(std::string& text);

// Appends a backslash unless the text already ends in one.
void add_backslash(std::string& text);

// Reads a decimal integer leniently: leading blanks (and tabs) skipped, an
// optional sign, digits up to the first other character; no digits give 0.
// A value beyond the signed 32-bit range is clamped to it.
int32_t read_decimal(std::string_view text);

// Reads a double the way the C library does in the "C" locale: leading
// white space, optional sign, digits, optional fraction and exponent, up to
// the first other character; nothing readable gives 0 (so do the words
// INF, INFINITY and NAN in any case). Digits beyond every double ("1E400")
// give the infinity of their sign. Locale-independent.
double read_double(std::string_view text);

// Cuts text to at most width characters.
void cut_to(std::string& text, std::size_t width);

// Turns every control character of a text that another system gave us
// (every byte below 0x20 but tab: CR, LF, ^A among them) into a blank, so
// that it can neither end a line nor begin a kludge line where we write it.
void blank_control_characters(std::string& text);

// The text up to (not including) its first NUL byte, as a C string sees it.
std::string_view up_to_nul(std::string_view text);

// The index of the first byte of text at or after from that lies below
// the blank (a control character), or npos. Eight bytes are tested at a
// time: texts rarely hold one.
std::size_t find_control(std::string_view text, std::size_t from = 0);

// printf-style formatting into a string (C locale semantics for %d, %s, %i).
std::string format_text(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// The whole decimal text of a number.
std::string decimal_text(int64_t value);

// Appends text up to its first NUL, followed by blanks up to width
// characters: what "%-*s" gives for it.
void append_left_aligned(std::string& out, std::string_view text, std::size_t width);

// Appends the decimal text of value after blanks up to width characters:
// what "%*d" gives for it.
void append_right_aligned(std::string& out, int64_t value, std::size_t width);

// True for ASCII 'a'..'z' only.
inline bool is_ascii_lower(unsigned char c) { return c >= 'a' && c <= 'z'; }
