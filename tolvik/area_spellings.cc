// The spelling of each path record's directory, found while a set is built and written with its name index.
#include "tolvik/area_spellings.h"

#include "common/host/clock.h"
#include "common/host/path.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

std::vector<std::string_view> components(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end])) ++end;
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool spell_area_directory(std::string_view text, int64_t now, AreaSpelling& spelling) {
  std::string_view rest = text;
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
  }
  if (rest.empty() || !is_separator(rest.front()) || text.size() > kMaxSpelledText) return false;
  spelling.text = std::string(text);
  spelling.host = host_path(text);
  spelling.guards.clear();
  if (spelling.host.empty() || spelling.host.front() != '/' ||
      spelling.host.size() > kMaxSpelledHost) {
    return false;
  }
  std::vector<std::string_view> written = components(rest);
  std::vector<std::string_view> found = components(spelling.host);
  if (written.size() != found.size()) return false;
  DirectoryState state;
  if (!directory_state(spelling.host, state)) return false;
  // Where each component's parent ends in the host path: after "/" for the
  // first, after the component before it for the others.
  std::size_t parent_end = 1;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (written[i] != found[i]) {
      if (spelling.guards.size() == kMaxSpellingGuards) return false;
      SpellingGuard guard;
      guard.length = static_cast<uint16_t>(parent_end);
      if (!directory_state(spelling.host.substr(0, parent_end), guard.state) ||
          !directory_state_settled(guard.state, now)) {
        return false;
      }
      spelling.guards.push_back(guard);
    }
    parent_end = static_cast<std::size_t>(found[i].data() - spelling.host.data()) + found[i].size();
  }
  return true;
}

void AreaSpellings::add(std::string_view path_text) {
  AreaSpelling spelling;
  entries_.push_back(spell_area_directory(path_text, epoch_seconds(), spelling) ? encode_area_spelling(spelling)
                                                              : std::string());
}
