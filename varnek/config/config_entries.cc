// The paths of the file entries of varnek.cfg (SENDDATEI, SENDMAIL, REQUESTMAIL, MAGIC).
#include "varnek/config/config_entries.h"

#include "common/text.h"

namespace {

// Searched from the left, so the password part begins at the first " !" of an entry.
constexpr std::string_view kPasswordMark = " !";
constexpr char kNewestMark = '#';

}  // namespace

std::string fixed_entry_path(std::string_view entry) {
  std::size_t blank = entry.find(' ');
  std::string path(blank == std::string_view::npos ? entry : entry.substr(blank + 1));
  return text_trim(path);
}

std::string mail_entry_path(std::string_view entry) {
  // Without " !" the search gives npos and the whole entry stays. "INFO C:\A.TXT !PW" is cut to
  // "INFO C:\A.TXT" and gives "C:\A.TXT".
  return fixed_entry_path(entry.substr(0, entry.find(kPasswordMark)));
}

bool magic_target_of(std::string_view entry, MagicTarget& out) {
  std::size_t blank = entry.find(' ');
  if (blank == std::string_view::npos) return false;
  std::string_view shown = entry.substr(0, entry.find(kPasswordMark));
  out.name = std::string(entry.substr(0, blank));
  // In "NAME !PW" the password mark begins at the first blank, so shown ends there and a substr
  // past it would throw; the target is empty instead.
  out.target = std::string(shown.size() > blank ? shown.substr(blank + 1) : std::string_view());
  text_trim(out.target);
  out.pattern = shown.find_first_of("*?") != std::string_view::npos;
  out.newest = out.pattern && !out.target.empty() && out.target.front() == kNewestMark;
  if (out.newest) out.target.erase(0, 1);
  return true;
}
