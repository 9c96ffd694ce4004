// The walk over a directory area: its regular files, directory by directory, in name order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Entries of one directory that are looked at; the rest is passed over.
inline constexpr std::size_t kMaxDirectoryEntries = 10000;
// Entries of all directory areas of a run that are looked at.
inline constexpr int64_t kMaxWalkedEntries = 1000000;

// The marker in place of an area's list file: the area is indexed from its
// directory. No DOS name can hold it, and no list file is named so.
inline constexpr std::string_view kDirectoryAreaMarker = "*";

// What is walked and what is passed over.
struct WalkRules {
  int32_t depth = 0;                  // levels of subdirectories below the area
  std::vector<std::string> excludes;  // patterns of names passed over
  // Widest directory text a subdirectory may have (0: any); a deeper one
  // is not walked, with a finding.
  std::size_t max_directory = 0;
};

struct WalkedFile {
  std::string name;  // as on disk
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970 (UTC)
  std::string description;  // from the directory's descript.ion, or empty
};

struct WalkedDirectory {
  int32_t level = 0;      // 0 for the area's own directory
  std::string directory;  // the area's directory text and the subdirectories' names, each ending in "\"
  std::string relative;   // the part below the area's directory, as on disk
  std::vector<WalkedFile> files;  // in name order
};

// What is left of the run's entries.
struct WalkBudget {
  int64_t entries_left = kMaxWalkedEntries;
};

// Why part of a walk was left out, and where (a directory text).
using WalkFinding = std::function<void(std::string_view what, std::string_view directory)>;
using WalkVisit = std::function<void(const WalkedDirectory&)>;

// The file whose first line is the title of a directory in the file lists.
inline constexpr std::string_view kTitleFile = "DIR.BBS";

// Whether a name on disk is passed over: it begins with ".", it is the
// descript.ion or the DIR.BBS, or it matches one of the patterns (ignoring case).
bool is_passed_over(std::string_view name, const std::vector<std::string>& excludes);

// Whether a name on disk can stand in an index and a list: it holds no
// control character and no "\", which would be read as a separator.
bool is_usable_name(std::string_view name);

// The order of the entries: by the name with letters a to z upper-cased,
// byte by byte, then by the name itself.
bool walk_name_before(std::string_view a, std::string_view b);

// Walks the area whose directory the text names (ending in "\"): visits
// the directory with its files, then each subdirectory in name order, its
// own subdirectories right after it, down to rules.depth. Links, devices
// and FIFOs are never followed nor taken. False when the area's directory
// cannot be read (nothing is visited).
bool walk_area(const std::string& directory_text, const WalkRules& rules, WalkBudget& budget,
               const WalkVisit& visit, const WalkFinding& finding);
