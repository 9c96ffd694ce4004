// Template expansion: @-macros replaced by their values, templates copied.
#include "varnek/reply/expansion.h"

#include "common/host/clock.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/records/macro_table.h"
#include "varnek/run/run.h"

namespace {

constexpr int kExpansionPasses = 26;
constexpr std::size_t kCopyBatch = 16 * 1024;
constexpr int kYearDigits = 100;  // the date shows the last two digits

// Replaces the first occurrence of one macro; false when it does not occur.
// The rest of the line loses its trailing blanks and line end, and the line
// gets exactly one LF.
bool replace_first(const Macro& macro, std::string& line) {
  std::size_t at = line.find(macro.name);
  if (at == std::string::npos) return false;
  std::string rest = line.substr(at + macro.name.size());
  text_rtrim(rest);
  line.resize(at);
  line += macro.value;
  line += rest;
  line += '\n';
  return true;
}

}  // namespace

void expand_macros(const MacroTable& table, std::string& line) {
  bool replaced = false;
  // One occurrence per macro and pass: a later pass reaches the next one,
  // and a value holding a macro name is expanded by a later macro or pass.
  // A pass that replaces nothing leaves the line as it was, and so would
  // every pass after it.
  for (int pass = 0; pass < kExpansionPasses; ++pass) {
    bool replaced_in_pass = false;
    for (const Macro& macro : table.entries) {
      if (replace_first(macro, line)) replaced_in_pass = true;
    }
    if (!replaced_in_pass) break;
    replaced = true;
  }
  // An overlong line is cut before its line end, so that it still ends one.
  if (replaced && line.size() > kMaxTemplateLine) {
    line.resize(kMaxTemplateLine - 1);
    line += '\n';
  }
}

std::string macro_date_text(const LocalTime& now) {
  return format_text("%02d.%02d.%02d", now.day, now.month, now.year % kYearDigits);
}

std::string macro_time_text(const LocalTime& now) {
  return format_text("%02d:%02d:%02d", now.hour, now.minute, now.second);
}

void refresh_macro_values(Run& run) { refresh_macro_values_at(run, local_now()); }

void refresh_macro_values_at(Run& run, const LocalTime& now) {
  MacroTable& macros = run.macros;
  set_macro_value(macros, kYourName, run.session.sysop);
  set_macro_value(macros, kYourMailer, run.session.mailer);
  set_macro_value(macros, kYourBaud, format_text("%d", run.session.baud));
  set_macro_value(macros, kTask, format_text("%d", run.task));
  // These two have their own names as values and so stand unchanged.
  set_macro_value(macros, kSessionType, "@SESSIONTYPE");
  set_macro_value(macros, kReqTime, "@REQTIME");
  set_macro_value(macros, kDate, macro_date_text(now));
  set_macro_value(macros, kTime, macro_time_text(now));
  set_macro_value(macros, kFreqProc, varnek_product_text());
}

bool copy_template(const MacroTable& table, TextReader& in, TextWriter& out) {
  // The lines go out together, in writes of up to kCopyBatch bytes: nothing
  // else is written while a template is copied, so a failed write ends the
  // copy all the same, and a packet that fails is discarded whole.
  std::string line;
  std::string batch;
  while (in.read_piece(line, kMaxTemplateLine)) {
    expand_macros(table, line);
    batch += line;
    if (batch.size() >= kCopyBatch) {
      if (!out.write(batch)) return false;
      batch.clear();
    }
  }
  return batch.empty() || out.write(batch);
}
