// The descript.ion of a directory: a description for each name it lists.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// The name of the file that describes the files of its directory; it is
// never indexed or listed itself.
inline constexpr std::string_view kDescriptionFile = "descript.ion";
// Characters of a descript.ion line that are read.
inline constexpr std::size_t kMaxDescriptionLine = 1023;
// Lines of a descript.ion that are read; the rest is passed over.
inline constexpr std::size_t kMaxDescriptionLines = 20000;

// Reads one line (line end included or not): a name up to the first blank
// or tab, or a name in double quotes that may hold blanks, then blanks and
// the description up to the line end or a 0x04 byte (where the extended
// data of some writers begins), blanks cut at its end. False for a line
// that gives no name (empty, or a quote left open).
bool parse_description_line(std::string_view line, std::string& name, std::string& text);

// A name in code page 437: a UTF-8 name turned into it (a character it
// lacks as "?"), any other as it is.
std::string cp437_form(std::string_view name);

// The key a name is looked up by: its code page 437 form (a UTF-8 name is
// turned into it), letters a to z upper-cased.
std::string description_key(std::string_view name);

// The descriptions of one directory, by key; the first line of a name holds.
class DirectoryDescriptions {
 public:
  // Reads the descript.ion of the directory at a host path; none (or an
  // unreadable one, or an entry that is no regular file) leaves it empty.
  void load(const std::string& directory_host, std::string_view file_name);
  // The description of a name on disk, or an empty text.
  std::string_view find(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::string> texts_;
};
