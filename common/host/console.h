// Console output: code page 437 bytes, written as UTF-8 in a UTF-8 locale.
#pragma once

#include <string>
#include <string_view>

// How the bytes of one stream are written: whether the locale's character
// set is UTF-8, and whether the stream is a terminal.
struct ConsoleForm {
  bool utf8 = false;
  bool terminal = false;
};

// Writes code page 437 bytes to standard output. When the locale of the
// environment has UTF-8 as its character set, the bytes are written as
// UTF-8 (ASCII unchanged), and screen-control sequences (clear, colours)
// go only to a terminal. In any other locale the bytes go out as they are,
// screen control included, terminal or not.
void console_write(std::string_view cp437);

// Writes to standard error, with the same rule as above.
void console_error(std::string_view cp437);

// Flushes standard output (before a process ends or starts a program).
void console_flush();

// The bytes written for code page 437 text in the given form.
std::string console_text(std::string_view cp437, ConsoleForm form);

// The UTF-8 form of code page 437 bytes (ASCII bytes unchanged).
std::string cp437_to_utf8(std::string_view cp437);
