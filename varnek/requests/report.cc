// The texts of the report inside the reply: request echo, sent table, refusals.
#include "varnek/requests/report.h"

#include <cstddef>
#include <string>

#include "varnek/requests/request_line.h"

namespace {

constexpr char kBullet = '\xFE';
constexpr char kRule = '\xC4';
constexpr std::size_t kNameRuleWidth = 12;
constexpr std::size_t kSizeRuleWidth = 8;
constexpr std::size_t kInfoRuleWidth = 53;
constexpr std::size_t kReasonRuleWidth = 63;
constexpr char kRuleGap[] = "  ";

std::string rule(std::size_t width) { return std::string(width, kRule); }

}  // namespace

std::string request_echo_text(const std::vector<std::string>& lines) {
  std::string text = std::string(1, kBullet) + " Dein Requestauftrag:\n";
  for (const std::string& line : lines) {
    text += "\n  -->  ";
    text += without_password(line);
  }
  return text;
}

std::string sent_table_head_text() {
  return "\n\n" + std::string(1, kBullet) +
         " wurde wie folgt ausgefuehrt:\n\n"
         "File-Name     Groesse   File-Info\n" +
         rule(kNameRuleWidth) + kRuleGap + rule(kSizeRuleWidth) + kRuleGap +
         rule(kInfoRuleWidth) + "\n";
}

std::string refusal_section_text(const std::vector<std::string>& refusals,
                                 const std::vector<std::string>& specials) {
  if (refusals.empty() && specials.empty()) return std::string();
  std::string text =
      "\n\n" + std::string(1, kBullet) +
      " Der Request folgender Files konnte nicht durchgefuehrt werden:\n\n"
      "File-Name     Grund\n" +
      rule(kNameRuleWidth) + kRuleGap + rule(kReasonRuleWidth) + "\n";
  for (const std::string& line : refusals) text += line;
  for (const std::string& line : specials) text += line;
  return text;
}
