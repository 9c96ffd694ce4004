// The 8-character unique names of packet files and message identifiers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Run;

inline constexpr std::size_t kUniqueNameLength = 8;
inline constexpr int kUniqueNameDigits = 7;

// The first character of a name for a task: "0" to "9" for tasks 1 to 10,
// "A" to "Z" for 11 to 36, the byte t + 59 for 37 to 63, else "0".
char unique_name_task_char(int32_t task);

// A name for the task at the given time in seconds: the task's character
// and seven digits, each drawn from rand() after srand(seconds + position
// (1 to 7) + digits_drawn), which counts one up per digit.
std::string unique_name_at(int32_t task, int64_t seconds, int32_t& digits_drawn);

// A new name for the run's task at the current time, kept as the run's
// current one (run.packet.unique_name).
std::string make_unique_name(Run& run);
