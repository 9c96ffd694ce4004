// The names and version numbers of both programs, and every text that
// shows them.
#include "common/version.h"

namespace {

constexpr std::string_view kVarnekName = "Varnek";
// The name with its platform, as the reply and the banner give it.
constexpr std::string_view kVarnekProduct = "Varnek/2";
constexpr std::string_view kVarnekNumber = "1.02b";
constexpr std::string_view kTolvikName = "Tolvik";
constexpr std::string_view kTolvikNumber = "0.99g";

// NAME " V" NUMBER
std::string named_version(std::string_view name, std::string_view number) {
  std::string text(name);
  text += " V";
  text += number;
  return text;
}

}  // namespace

std::string varnek_version_text(std::string_view suffix) {
  return named_version(kVarnekName, kVarnekNumber) + std::string(kTargetTag) +
         std::string(suffix);
}

std::string varnek_untagged_version_text(std::string_view suffix) {
  return named_version(kVarnekName, kVarnekNumber) + std::string(suffix);
}

std::string varnek_product_text() { return named_version(kVarnekProduct, kVarnekNumber); }

std::string varnek_banner_title() {
  return " " + varnek_product_text() + std::string(kTargetTag);
}

std::string varnek_pid_text() {
  return std::string(kVarnekProduct) + " " + std::string(kVarnekNumber);
}

std::string varnek_tearline() {
  return "\n--- " + varnek_product_text() + std::string(kTargetTag) + "\r\n";
}

std::string tolvik_banner_title() {
  return " " + named_version(kTolvikName, kTolvikNumber) + std::string(kTargetTag);
}
