// The console texts of tolvik: banner, usage lines and error messages.
#include "tolvik/messages.h"

#include "common/version.h"
#include "tolvik/settings.h"

namespace {

// ANSI escape sequences: the first clears the screen, the other two set the background colour.
// They take no column, so banner_text pads the title before it adds them.
constexpr std::string_view kClearScreen = "\x1b[2J";
constexpr std::string_view kBlueBackground = "\x1b[44m";
constexpr std::string_view kBlackBackground = "\x1b[40m";
// One byte, the horizontal line of code page 437, so that kBannerWidth copies fill as many
// columns.
constexpr char kHorizontalLine = '\xC4';

}  // namespace

std::string banner_text() {
  std::string title = tolvik_banner_title();
  // The test keeps the unsigned subtraction from wrapping round. A title of 30 characters gets 49
  // blanks; one of 79 or more goes out whole, never cut.
  if (title.size() < kBannerWidth)
    title.append(kBannerWidth - title.size(), ' ');

  std::string text;
  text += kClearScreen;
  text += kBlueBackground;
  text += title;
  // Set back before the line end, so that the blue stops with the title bar.
  text += kBlackBackground;
  text += '\n';
  text.append(kBannerWidth, kHorizontalLine);
  text += '\n';
  return text;
}

std::string cannot_open_text(std::string_view name) {
  std::string text = "Err: Ich kann die Datei ";
  text += name;
  text += " nicht oeffnen !?!\n";
  return text;
}

std::string list_file_text(std::string_view name) {
  std::string text(name);
  text += '\n';
  return text;
}

std::string missing_list_file_text(std::string_view name) {
  std::string text(name);
  text += " ???????\n";
  return text;
}

// The leading line end puts the message on a line of its own even when the cursor stands within
// one.
std::string write_failed_text(std::string_view name) {
  std::string text = "\nDatei ";
  text += name;
  text += " kann nicht geschrieben werden\n\n";
  return text;
}

std::string locked_set_text(std::string_view name) {
  std::string text = "Err: Der Indexsatz ";
  text += name;
  text += " ist gesperrt !?!\n";
  return text;
}

std::string unfinished_switch_text(std::string_view name) {
  std::string text = "Err: Ich kann die Umstellung ";
  text += name;
  text += " nicht abschliessen !?!\n";
  return text;
}

std::string area_finding_text(int32_t line_no, std::string_view what,
                              std::string_view area_line) {
  std::string text = kConfigName;
  text += " Zeile ";
  text += std::to_string(line_no);
  text += ": ";
  text += what;
  text += ": ";
  text += area_line;
  return text;
}

// Shares the layout of area_finding_text, so a change there alters both kinds of finding.
std::string walk_finding_text(int32_t line_no, std::string_view what,
                              std::string_view directory) {
  return area_finding_text(line_no, what, directory);
}

// Begins with the list file's name instead of kConfigName, because line_no counts lines of that
// file.
std::string list_finding_text(std::string_view list_file, int32_t line_no,
                              std::string_view what, std::string_view line) {
  std::string text(list_file);
  text += " Zeile ";
  text += std::to_string(line_no);
  text += ": ";
  text += what;
  text += ": ";
  text += line;
  return text;
}

// The line number is the area's, while count is printed as given.
std::string more_findings_text(int32_t area_line_no, int32_t count) {
  std::string text = kConfigName;
  text += " Zeile ";
  text += std::to_string(area_line_no);
  text += ": ";
  text += std::to_string(count);
  text += " weitere Befunde in diesem Bereich";
  return text;
}

// Unlike the findings, the summary brings its own line end.
std::string build_summary_text(int32_t areas, int32_t files, int32_t findings) {
  std::string text = "Bereiche: ";
  text += std::to_string(areas);
  text += ", Dateien indiziert: ";
  text += std::to_string(files);
  text += ", Befunde: ";
  text += std::to_string(findings);
  text += '\n';
  return text;
}

// fresh is worded as a part of files ("davon neu"); the caller must keep it so, as nothing is
// compared here.
std::string lists_summary_text(int32_t areas, int32_t files, int32_t fresh, int32_t findings) {
  std::string text = "Bereiche: ";
  text += std::to_string(areas);
  text += ", Dateien gelistet: ";
  text += std::to_string(files);
  text += ", davon neu: ";
  text += std::to_string(fresh);
  text += ", Befunde: ";
  text += std::to_string(findings);
  text += '\n';
  return text;
}
