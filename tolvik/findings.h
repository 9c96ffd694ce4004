// What a build leaves out: findings on the error output and in the system log.
#pragma once

#include <cstdint>
#include <string_view>

// Lines of findings written for one area; the rest of the area's findings
// is given as one count.
inline constexpr int32_t kMaxFindingsPerArea = 5;

// The findings of one build, area by area.
class BuildFindings {
 public:
  // Starts the findings of the area on tolvik.cfg line line_no.
  void begin_area(int32_t line_no);
  // One finding (a text without its line end): on the error output and in
  // the system log while the area has not reached its share of lines.
  void add(std::string_view text);
  // Gives the count of the area's findings that were not written.
  void end_area();
  int32_t total() const { return total_; }

 private:
  int32_t area_line_no_ = 0;
  int32_t in_area_ = 0;
  int32_t total_ = 0;
};
