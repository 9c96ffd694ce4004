// The request-line grammar: NAME [!PASSWORD] [+TIME] ("NAME" in double
// quotes may hold blanks), its widths, and the
// same name-and-password split for the special-name entries of varnek.cfg.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "varnek/records/request_line_record.h"

struct Request;

// A classic request line as read from the list, and a password as kept.
inline constexpr std::size_t kMaxRequestLine = 79;
inline constexpr std::size_t kMaxRequestPassword = 39;
// Request lines accepted from one call; the lines after them are read and
// dropped, so that a hostile list cannot grow the reply and the log without end.
inline constexpr std::size_t kMaxRequestLines = 10000;

// The texts of the lines, in order.
std::vector<std::string> line_texts(const std::vector<RequestLine>& lines);

// Takes a trailing blank and "+T" or "-T" (T one or more decimal digits)
// off a trimmed request line, together with the blanks before it, and
// returns what it asked for; a line without one stays as it is.
UpdateTime take_update_time(std::string& line);

// The request a piece of the request list gives: its control characters
// (but tab) made blanks, trimmed, its update time taken off into time,
// upper-cased and cut at its first comma (after a quoted name: a comma in
// the quotes is part of the name); false for a line that is not kept
// (empty, or holding ":" or "\\").
bool request_line_of(std::string_view raw_line, std::string& line, UpdateTime& time);

// The distinct request a kept line gives. A line that begins with a quoted
// name (common/quoted_name.h) requests that name, its blanks included, with
// the password of a password part after it; any other line is the request
// text itself, cut later as it is tried.
Request request_of_line(const std::string& line);

// Whether a further cut_request changes nothing: a quoted request, or one
// without a blank.
bool request_settled(const Request& request);

// Whether text holds a password part (a blank and "!").
bool has_password(std::string_view text);

// The text before its password part, or all of it. In a line that begins
// with a quoted name the password part is looked for after the name.
std::string_view without_password(std::string_view text);

// Cuts text before its password part and returns the password after it,
// cut to kMaxRequestPassword; empty (and text unchanged) when there is none.
std::string take_password(std::string& text);

// Cuts a request before it is tried: match_name before its password part,
// or else both texts before their first blank. True when match_name changed;
// a quoted request is never cut.
bool cut_request(Request& request);

// One MAGIC, REQUESTMAIL or SERVICE entry: "NAME TARGET [!PASSWORD]".
struct SpecialEntry {
  std::string name;      // the special name, up to the first blank
  std::string shown;     // the entry without its password part
  std::string target;    // what the entry serves, its blanks cut off
  std::string password;  // cut to kMaxRequestPassword; empty for none
};

// Splits a MAGIC or REQUESTMAIL entry: the target stands after the name
// and before the password part. False for an entry without a blank, which
// has neither a special name nor a target and so serves no request.
bool special_entry_of(std::string_view text, SpecialEntry& entry);

// Splits a SERVICE entry: as special_entry_of, but the command is the text
// after the name trimmed, and its password part is looked for in that.
bool service_entry_of(std::string_view text, SpecialEntry& entry);
