// One accepted line of a request list, and the WaZOO update time it may end in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// The time a request line ends in. "+T" asks for a file only when it is
// newer than T (seconds since 1970, UTC); "-T" is read and ignored.
struct UpdateTime {
  bool newer_only = false;  // the line ended in "+T"
  int64_t since = 0;        // T of "+T"
};

// One accepted line of a request list: its name and password part as the
// caller wrote it (upper-cased, cut at its first comma) and the time it
// ended in. A line without a time converts from its text.
struct RequestLine {
  std::string text;
  UpdateTime time;

  RequestLine() = default;
  RequestLine(std::string line, UpdateTime at = {}) : text(std::move(line)), time(at) {}
};
