// Template expansion: @-macros replaced by their values, templates copied.
#pragma once

#include <cstddef>
#include <string>

class TextReader;
class TextWriter;
struct LocalTime;
struct MacroTable;
struct Run;

inline constexpr std::size_t kMaxTemplateLine = 1023;

// Replaces macro names in one line in place (26 passes, each replacing the
// first occurrence of each macro in table order). A replaced line ends in
// exactly one LF; a line without macros is left as it was. A replaced line
// longer than 1023 characters keeps its first 1022 and the LF.
void expand_macros(const MacroTable& table, std::string& line);

// Sets @YOURNAME, @YOURMAILER, @YOURBAUD, @TASK, @SESSIONTYPE, @REQTIME,
// @DATE, @TIME and @FREQPROC for the packet being written now.
void refresh_macro_values(Run& run);

// refresh_macro_values with the given moment for @DATE and @TIME.
void refresh_macro_values_at(Run& run, const LocalTime& now);

// The date "DD.MM.YY" and the time "HH:MM:SS" of a moment.
std::string macro_date_text(const LocalTime& now);
std::string macro_time_text(const LocalTime& now);

// Copies an open template into the message, line by line (1023 characters
// at most each) through expand_macros. False when a write failed.
bool copy_template(const MacroTable& table, TextReader& in, TextWriter& out);
