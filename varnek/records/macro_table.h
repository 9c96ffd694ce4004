// The 26 template macros and their current values.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kMacroCount = 26;
inline constexpr std::size_t kMaxMacroValue = 49;

// Macro numbers, 1-based as the table counts them.
enum MacroNumber : int {
  kYourAka = 1, kYourName, kYourMailer, kYourBaud, kSysStat, kRemStat,
  kMinBaud, kMyAka, kSessionType, kTask, kDate, kTime, kLiFiles, kLiMinut,
  kLiKilob, kChFiles, kChMinut, kChKilob, kEsFiles, kEsMinut, kEsKilob,
  kFreqProc, kReqTime, kNoFiles, kSysopMacro, kBbsName,
};

struct Macro {
  std::string_view name;
  std::string value;
};

struct MacroTable {
  std::array<Macro, kMacroCount> entries = {{
      {"@YOURAKA", {}},  {"@YOURNAME", {}},  {"@YOURMAILER", {}},
      {"@YOURBAUD", {}}, {"@SYSSTAT", {}},   {"@REMSTAT", {}},
      {"@MINBAUD", {}},  {"@MYAKA", {}},     {"@SESSIONTYPE", {}},
      {"@TASK", {}},     {"@DATE", {}},      {"@TIME", {}},
      {"@LIFILES", {}},  {"@LIMINUT", {}},   {"@LIKILOB", {}},
      {"@CHFILES", {}},  {"@CHMINUT", {}},   {"@CHKILOB", {}},
      {"@ESFILES", {}},  {"@ESMINUT", {}},   {"@ESKILOB", {}},
      {"@FREQPROC", {}}, {"@REQTIME", {}},   {"@NOFILES", {}},
      {"@SYSOP", {}},    {"@BBSNAME", {}},
  }};
};

// Replaces the value of macro number (1 to 26), cut to 49 characters.
// Other numbers change nothing.
void set_macro_value(MacroTable& table, int number, std::string_view value);

// The current value of macro number (1 to 26).
const std::string& macro_value(const MacroTable& table, int number);
