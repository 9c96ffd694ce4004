// One line of a request list: the WaZOO update time at its end.
#pragma once

#include <string>

#include "varnek/records/update_time.h"

// Takes a trailing blank and "+T" or "-T" (T one or more decimal digits)
// off a trimmed request line, together with the blanks before it, and
// returns what it asked for; a line without one stays as it is.
UpdateTime take_update_time(std::string& line);
