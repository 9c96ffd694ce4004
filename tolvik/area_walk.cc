// The walk over a directory area: its regular files, directory by directory, in name order.
#include "tolvik/area_walk.h"

#include <algorithm>

#include "common/host/dir_search.h"
#include "common/host/dir_walk.h"
#include "common/host/path.h"
#include "common/text.h"
#include "tolvik/descriptions.h"
#include "tolvik/messages.h"

namespace {

// Reads a directory tree depth first and hands the files of the directories it can read to a
// visitor. walk_area probes the top directory, then walk_one reads, sorts, filters and visits one
// directory and calls itself for the subdirectories it kept. All levels share one Walk, whose
// budget shrinks as entries are read and whose entry buffer is refilled by the next read, so a
// level moves out what it needs before it goes deeper.
char ascii_upper(char c) {
  return is_ascii_lower(static_cast<unsigned char>(c)) ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

struct Walk {
  const WalkRules& rules;
  WalkBudget& budget;
  const WalkVisit& visit;
  const WalkFinding& finding;
  std::vector<WalkEntry> entries;  // reused from directory to directory
};

// Reads one directory and its subdirectories below it.
void walk_one(Walk& walk, const std::string& host, WalkedDirectory& here) {
  bool cut = false;
  std::size_t limit = static_cast<std::size_t>(
      std::min<int64_t>(static_cast<int64_t>(kMaxDirectoryEntries), walk.budget.entries_left));
  if (!walk_directory(host, limit, here.level == 0, walk.entries, cut)) {
    walk.finding(kDirectoryUnreadable, here.directory);
    return;
  }
  walk.budget.entries_left -= static_cast<int64_t>(walk.entries.size());
  // With 25000 entries left, a cut at 10000 leaves 15000 and is reported as kDirectoryCut; with
  // 4000 left the limit was 4000, nothing remains, and it is kWalkSpent.
  if (cut) {
    walk.finding(walk.budget.entries_left == 0 ? kWalkSpent : kDirectoryCut, here.directory);
  }
  std::sort(walk.entries.begin(), walk.entries.end(),
            [](const WalkEntry& a, const WalkEntry& b) { return walk_name_before(a.name, b.name); });

  DirectoryDescriptions descriptions;
  std::vector<std::string> subdirectories;
  here.files.clear();
  // A pass of its own, since files that sort before the description file need its texts too. load
  // drops what was read before, so of several names differing only in case the last in order
  // counts.
  for (const WalkEntry& entry : walk.entries) {
    if (entry.kind == WalkKind::kFile && same_ignoring_case(entry.name, kDescriptionFile)) {
      descriptions.load(host, entry.name);
    }
  }
  for (WalkEntry& entry : walk.entries) {
    if (is_passed_over(entry.name, walk.rules.excludes)) continue;
    if (!is_usable_name(entry.name)) {
      std::string shown = here.directory + entry.name;
      blank_control_characters(shown);  // the finding stays one line
      walk.finding(kUnusableName, shown);
      continue;
    }
    if (entry.kind == WalkKind::kFile) {
      WalkedFile file;
      // Looked up before the next line moves the name away.
      file.description = std::string(descriptions.find(entry.name));
      file.name = std::move(entry.name);
      file.size = entry.size;
      file.modified = entry.modified;
      here.files.push_back(std::move(file));
    } else if (entry.kind == WalkKind::kDirectory && here.level < walk.rules.depth) {
      // With a depth of 1 the area's own directory, level 0, adds its subdirectories, and those at
      // level 1 add none.
      subdirectories.push_back(std::move(entry.name));
    }
  }
  // The record passed for a subdirectory is refilled for its next sibling, so a visitor must copy
  // whatever it keeps.
  walk.visit(here);

  WalkedDirectory below;
  below.level = here.level + 1;
  for (const std::string& name : subdirectories) {
    below.directory = here.directory + name + "\\";
    below.relative = here.relative + name + "\\";
    // The size includes the closing backslash. Skipping a directory leaves out everything below
    // it, while the siblings after it are still walked.
    if (walk.rules.max_directory != 0 && below.directory.size() > walk.rules.max_directory) {
      walk.finding(kDirectoryTooLong, below.directory);
      continue;
    }
    walk_one(walk, host + "/" + name, below);
  }
}

}  // namespace

bool is_passed_over(std::string_view name, const std::vector<std::string>& excludes) {
  if (name.empty() || name.front() == '.') return true;
  if (same_ignoring_case(name, kDescriptionFile) || same_ignoring_case(name, kTitleFile)) {
    return true;
  }
  for (const std::string& pattern : excludes) {
    if (wildcard_matches(pattern, name)) return true;
  }
  return false;
}

bool is_usable_name(std::string_view name) {
  for (char c : name) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, are not taken for control
    // characters.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '\\') return false;
  }
  return true;
}

bool walk_name_before(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    char upper_a = ascii_upper(a[i]);
    char upper_b = ascii_upper(b[i]);
    if (upper_a != upper_b) {
      return static_cast<unsigned char>(upper_a) < static_cast<unsigned char>(upper_b);
    }
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Only the case can differ here: README comes before readme, so two distinct names never tie.
  return a < b;
}

bool walk_area(const std::string& directory_text, const WalkRules& rules, WalkBudget& budget,
               const WalkVisit& visit, const WalkFinding& finding) {
  std::string host = host_path(directory_text);
  std::vector<WalkEntry> probe;
  bool cut = false;
  // A limit of 0 asks only whether the directory can be read, and the budget is not charged.
  if (!walk_directory(host, 0, true, probe, cut)) return false;
  Walk walk{rules, budget, visit, finding, {}};
  WalkedDirectory top;
  top.directory = directory_text;
  walk_one(walk, host, top);
  return true;
}
