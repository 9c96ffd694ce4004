// Console output: code page 437 bytes, shown as UTF-8 on a UTF-8 terminal.
#pragma once

#include <string>
#include <string_view>

// Writes code page 437 bytes to standard output. When standard output is a
// terminal whose character set is UTF-8, the bytes are shown translated to
// UTF-8 (escape sequences and ASCII unchanged); piped output is never
// translated.
void console_write(std::string_view cp437);

// Writes to standard error, with the same translation rule as above.
void console_error(std::string_view cp437);

// Flushes standard output (before a process ends or starts a program).
void console_flush();

// The UTF-8 form of code page 437 bytes (ASCII bytes unchanged).
std::string cp437_to_utf8(std::string_view cp437);
