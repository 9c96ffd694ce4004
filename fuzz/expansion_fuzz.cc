// Fuzz target: template expansion of lines and of a whole template file.
//
// Input: up to 26 macro values, one per line, a 0x1E byte, then the
// template text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/host/text_file.h"
#include "fuzz/fuzz_support.h"
#include "varnek/records/macro_table.h"
#include "varnek/reply/expansion.h"

namespace {

constexpr char kTemplateFile[] = "template.txt";
constexpr char kMessageFile[] = "message.txt";

// An expanded line ends in one LF and fits the template line width.
void check_line(const MacroTable& table, std::string_view piece) {
  std::string line(piece);
  expand_macros(table, line);
  if (line != piece) {
    if (line.empty() || line.back() != '\n') std::abort();
    if (line.size() > kMaxTemplateLine) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzz::enter_scratch();
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto [values, text] = fuzz::split_at(bytes, '\x1e');
  MacroTable table;
  int number = 1;
  for (std::string_view value : fuzz::split_lines(values)) {
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    set_macro_value(table, number++, value);
  }
  for (std::string_view line : fuzz::split_lines(text)) {
    if (line.size() <= kMaxTemplateLine) check_line(table, line);
  }

  fuzz::write_file(kTemplateFile, text);
  TextReader in;
  TextWriter out;
  if (!in.open(kTemplateFile) || !out.open(kMessageFile, OpenMode::kCreate)) {
    std::abort();
  }
  if (!copy_template(table, in, out)) std::abort();
  in.close();
  out.close();
  fuzz::expect_no_open_files("copy_template");
  fuzz::clean_scratch();
  return 0;
}
