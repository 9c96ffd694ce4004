// The descript.ion of a directory: a description for each name it lists.
#include "tolvik/descriptions.h"

#include <vector>

#include "common/host/charset.h"
#include "common/host/text_file.h"
#include "common/index_records.h"
#include "common/text.h"

namespace {

// Turns the lines of a description file into a map from names to texts. load reads the file piece
// by piece, parse_description_line splits a piece into name and text, and find looks names up
// afterwards. Both load and find go through description_key, so a listed name and a name on disk
// meet whatever the case of their letters a to z, and whether either is in UTF-8 or code page 437.
constexpr char kExtendedData = '\x04';
constexpr char kQuote = '"';

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\n' || c == '\r'; }

}  // namespace

bool parse_description_line(std::string_view line, std::string& name, std::string& text) {
  while (!line.empty() && is_line_end(line.back())) line.remove_suffix(1);
  std::size_t after = 0;
  if (!line.empty() && line.front() == kQuote) {
    std::size_t close = line.find(kQuote, 1);
    if (close == std::string_view::npos) return false;
    // For "My file.txt" in quotes the closing quote is at position 12, so the 11 characters from 1
    // on are the name and the rest starts at 13.
    name.assign(line.substr(1, close - 1));
    after = close + 1;
  } else {
    std::size_t end = 0;
    while (end < line.size() && !is_blank(line[end])) ++end;
    name.assign(line.substr(0, end));
    after = end;
  }
  // A line that begins with a blank ends here too, as its name has no characters.
  if (name.empty()) return false;
  std::string_view rest = line.substr(after);
  rest = rest.substr(0, rest.find(kExtendedData));
  while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
  text.assign(rest.substr(0, kDescField - 1));
  return true;
}

std::string cp437_form(std::string_view name) {
  std::string text(name);
  Utf8Scan scan;
  if (scan.feed(text.data(), text.size()) && scan.is_utf8_text()) {
    std::size_t keep_from = 0;
    std::vector<std::size_t> replaced;
    text.resize(utf8_block_to_cp437(text.data(), text.size(), true, keep_from, replaced));
  }
  return text;
}

std::string description_key(std::string_view name) {
  std::string key = cp437_form(name);
  for (char& c : key) {
    if (is_ascii_lower(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

void DirectoryDescriptions::load(const std::string& directory_host, std::string_view file_name) {
  texts_.clear();
  TextReader reader;
  // An empty host path must not turn into a path from the root.
  std::string path = directory_host.empty() ? std::string(file_name)
                                            : directory_host + "/" + std::string(file_name);
  if (!reader.open(path)) return;
  std::string line;
  std::string name;
  std::string text;
  std::size_t lines = 0;
  while (lines++ < kMaxDescriptionLines && reader.read_piece(line, kMaxDescriptionLine)) {
    bool whole = !line.empty() && line.back() == '\n';
    if (parse_description_line(line, name, text)) texts_.emplace(description_key(name), text);
    // Otherwise the tail of an overlong line would be parsed as a line with a name of its own.
    if (!whole) reader.skip_rest_of_line();
  }
  reader.close();
}

std::string_view DirectoryDescriptions::find(std::string_view name) const {
  auto found = texts_.find(description_key(name));
  // The view points into texts_ and holds only until the next load.
  return found == texts_.end() ? std::string_view() : std::string_view(found->second);
}
