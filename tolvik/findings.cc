// What a build leaves out: findings on the error output and in the system log.
#include "tolvik/findings.h"

#include <string>

#include "common/host/console.h"
#include "common/host/system_log.h"
#include "tolvik/messages.h"

namespace {

void write_finding(std::string_view text) {
  std::string line(text);
  line += '\n';
  console_error(line);
  system_log_error("tolvik", text);
}

}  // namespace

void BuildFindings::begin_area(int32_t line_no) {
  area_line_no_ = line_no;
  in_area_ = 0;
}

void BuildFindings::add(std::string_view text) {
  ++total_;
  if (++in_area_ <= kMaxFindingsPerArea) write_finding(text);
}

void BuildFindings::end_area() {
  if (in_area_ > kMaxFindingsPerArea) {
    write_finding(more_findings_text(area_line_no_, in_area_ - kMaxFindingsPerArea));
  }
  in_area_ = 0;
}
