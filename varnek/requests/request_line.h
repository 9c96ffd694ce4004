// One line of a request list: the WaZOO update time at its end.
#pragma once

#include <cstdint>
#include <string>

// The time a request line ends in. "+T" asks for a file only when it is
// newer than T (seconds since 1970, UTC); "-T" is read and ignored.
struct UpdateTime {
  bool newer_only = false;  // the line ended in "+T"
  int64_t since = 0;        // T of "+T"
};

// Takes a trailing blank and "+T" or "-T" (T one or more decimal digits)
// off a trimmed request line, together with the blanks before it, and
// returns what it asked for; a line without one stays as it is.
UpdateTime take_update_time(std::string& line);
