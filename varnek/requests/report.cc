// The texts of the report inside the reply: request echo, sent table and its rows, refusals.
#include "varnek/requests/report.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text.h"
#include "varnek/requests/request_line.h"

namespace {

constexpr char kBullet = '\xFE';
constexpr char kRule = '\xC4';
constexpr std::size_t kNameRuleWidth = 12;
constexpr std::size_t kSizeRuleWidth = 8;
constexpr std::size_t kInfoRuleWidth = 53;
constexpr std::size_t kReasonRuleWidth = 63;
constexpr char kRuleGap[] = "  ";
// The column words of the headings: the name's fills 14 columns, the
// size's 10, so that the next one begins where its rule and its rows do.
constexpr std::size_t kNameHeadWidth = 14;
constexpr std::size_t kSizeHeadWidth = 10;

std::string rule(std::size_t width) { return std::string(width, kRule); }

// A column word and the blanks that fill its column; a word as wide as its
// column or wider is followed by one blank.
std::string column_word(const std::string& word, std::size_t width) {
  std::string text = word;
  text.append(word.size() < width ? width - word.size() : 1, ' ');
  return text;
}

std::string heading(const std::string& text) {
  return std::string(1, kBullet) + " " + text;
}

}  // namespace

std::string request_echo_text(const Settings& texts, const std::vector<std::string>& lines) {
  std::string text = heading(texts.textechohead) + "\n";
  for (const std::string& line : lines) {
    text += "\n  -->  ";
    text += without_password(line);
  }
  return text;
}

std::string sent_table_head_text(const Settings& texts) {
  return "\n\n" + heading(texts.textsenthead) + "\n\n" +
         column_word(texts.textcolname, kNameHeadWidth) +
         column_word(texts.textcolsize, kSizeHeadWidth) + texts.textcolinfo + "\n" +
         rule(kNameRuleWidth) + kRuleGap + rule(kSizeRuleWidth) + kRuleGap +
         rule(kInfoRuleWidth) + "\n";
}

std::string refusal_section_text(const Settings& texts,
                                 const std::vector<std::string>& refusals,
                                 const std::vector<std::string>& specials) {
  if (refusals.empty() && specials.empty()) return std::string();
  std::string text =
      "\n\n" + heading(texts.textrefusedhead) + "\n\n" +
      column_word(texts.textcolname, kNameHeadWidth) + texts.textcolreason + "\n" +
      rule(kNameRuleWidth) + kRuleGap + rule(kReasonRuleWidth) + "\n";
  for (const std::string& line : refusals) text += line;
  for (const std::string& line : specials) text += line;
  return text;
}

namespace {

// Sent-file rows: a rest longer than this is broken into pieces of at most
// kPieceWidth characters.
constexpr std::size_t kFirstLineWidth = 53;
constexpr std::size_t kPieceWidth = 54;
constexpr char kContinuationIndent[] = "                        ";  // 24 blanks
constexpr std::size_t kNameColumn = 12;
constexpr std::size_t kSizeColumn = 9;

// The first row is "%-12s %9d  %s" of name, size and piece (name and piece
// up to a NUL, as "%s" takes them), the others the piece indented.
void write_row(std::string& rows, bool& first_written, std::string_view name,
               int64_t size, std::string_view piece) {
  if (first_written) {
    rows += kContinuationIndent;
    rows += piece;
    rows += '\n';
    return;
  }
  append_left_aligned(rows, name, kNameColumn);
  rows += ' ';
  append_right_aligned(rows, size, kSizeColumn);
  rows += "  ";
  rows += up_to_nul(piece);
  rows += '\n';
  first_written = true;
}

// How many characters of a rest longer than kFirstLineWidth the next piece
// takes: up to and including a blank, so that the piece ends in one.
std::size_t piece_length(const std::string& rest) {
  if (rest[kPieceWidth - 1] == ' ') return kPieceWidth;
  std::size_t blank = rest.rfind(' ', kPieceWidth - 1);
  // No blank to break at: the piece is the first 54 characters.
  return blank == std::string::npos ? kPieceWidth : blank + 1;
}

}  // namespace

std::string sent_file_rows(std::string_view name, int64_t size,
                           std::string_view description,
                           bool own_line_for_long) {
  std::string rows;
  if (own_line_for_long && name.size() > kNameColumn) {
    // A long name would push the size and description out of their columns.
    rows = std::string(name) + "\n";
    name = {};
  }
  bool first_written = false;
  if (description.size() <= kFirstLineWidth) {
    // A description of at most 53 characters stands on the first line as
    // it was read.
    write_row(rows, first_written, name, size, description);
    return rows;
  }
  std::string rest(description);
  while (rest.size() > kFirstLineWidth) {
    std::size_t length = piece_length(rest);
    write_row(rows, first_written, name, size, std::string_view(rest).substr(0, length));
    rest.erase(0, length);
    text_ltrim(rest);
  }
  text_rtrim(rest);
  if (first_written) {
    if (!rest.empty()) write_row(rows, first_written, name, size, rest);
  } else {
    // A description of at most 53 characters stands on the first line as
    // it was read.
    write_row(rows, first_written, name, size, description);
  }
  return rows;
}
