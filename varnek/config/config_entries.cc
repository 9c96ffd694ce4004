// The path of a file entry of varnek.cfg (SENDDATEI, SENDMAIL, REQUESTMAIL).
#include "varnek/config/config_entries.h"

#include "common/text.h"

std::string fixed_entry_path(std::string_view entry) {
  std::size_t blank = entry.find(' ');
  std::string path(blank == std::string_view::npos ? entry : entry.substr(blank + 1));
  return text_trim(path);
}
