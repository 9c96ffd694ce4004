// The WaZOO update time a request line may end in.
#pragma once

#include <cstdint>

// The time a request line ends in. "+T" asks for a file only when it is
// newer than T (seconds since 1970, UTC); "-T" is read and ignored.
struct UpdateTime {
  bool newer_only = false;  // the line ended in "+T"
  int64_t since = 0;        // T of "+T"
};
