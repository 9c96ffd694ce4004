// The 8-character unique names of packet files and message identifiers.
#include "varnek/reply/unique_name.h"

#include <cstdlib>

#include "common/host/clock.h"
#include "varnek/run/run.h"

namespace {

struct TaskRange {
  int32_t first;
  int32_t last;
  int32_t code_offset;  // the character's code is task + offset
};

// 37 gives the byte 0x60, 38 to 63 the small letters.
constexpr TaskRange kTaskRanges[] = {{1, 10, 47}, {11, 36, 54}, {37, 63, 59}};
constexpr char kOtherTaskChar = '0';
constexpr int kDigitBase = 10;

}  // namespace

char unique_name_task_char(int32_t task) {
  for (const TaskRange& range : kTaskRanges) {
    if (task >= range.first && task <= range.last) {
      return static_cast<char>(task + range.code_offset);
    }
  }
  return kOtherTaskChar;
}

std::string unique_name_at(int32_t task, int64_t seconds, int32_t& digits_drawn) {
  std::string name(1, unique_name_task_char(task));
  for (int position = 1; position <= kUniqueNameDigits; ++position) {
    // The seed wraps like the platform's unsigned seed does.
    std::srand(static_cast<unsigned>(seconds + position + digits_drawn));
    ++digits_drawn;
    name += static_cast<char>('0' + std::rand() % kDigitBase);
  }
  return name;
}

std::string make_unique_name(Run& run) {
  run.packet.unique_name =
      unique_name_at(run.task, epoch_seconds(), run.packet.digits_drawn);
  return run.packet.unique_name;
}
