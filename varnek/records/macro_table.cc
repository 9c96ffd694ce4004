// The 26 template macros and their current values.
#include "varnek/records/macro_table.h"

// Keeps macro values under 1-based numbers, so 26 is entries[25]. Numbers out of range are ignored
// when set and read as one shared empty string, which keeps the returned reference valid.
void set_macro_value(MacroTable& table, int number, std::string_view value) {
  if (number < 1 || number > static_cast<int>(kMacroCount)) return;
  std::string& slot = table.entries[static_cast<std::size_t>(number) - 1].value;
  slot.assign(value.substr(0, kMaxMacroValue));
}

const std::string& macro_value(const MacroTable& table, int number) {
  static const std::string kNone;
  if (number < 1 || number > static_cast<int>(kMacroCount)) return kNone;
  return table.entries[static_cast<std::size_t>(number) - 1].value;
}
