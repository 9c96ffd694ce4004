// The settings of tolvik.cfg: mode, description column, index paths.
#include "tolvik/settings.h"

#include <algorithm>

#include "common/text.h"

namespace {

enum class KeyScope { kBoth, kHardDisk, kCd };

// A key and what it fills: the file of the set it names, or (no file)
// DESCBEGIN or the switch UNIXLISTS.
struct SettingKey {
  std::string_view keyword;
  KeyScope scope;
  std::string IndexSetPaths::*file = nullptr;
};

constexpr std::string_view kDescBeginKey = "DESCBEGIN";
constexpr std::string_view kUnixListsKey = "UNIXLISTS";

constexpr SettingKey kSettingKeys[] = {
    {kDescBeginKey, KeyScope::kBoth},
    {kUnixListsKey, KeyScope::kBoth},
    {"HDMAININDEX", KeyScope::kHardDisk, &IndexSetPaths::main_index},
    {"HDMAINDESCINDEX", KeyScope::kHardDisk, &IndexSetPaths::desc_index},
    {"HDMAINPATHINDEX", KeyScope::kHardDisk, &IndexSetPaths::path_index},
    {"HDLONGINDEX", KeyScope::kHardDisk, &IndexSetPaths::long_index},
    {"HDNAMEINDEX", KeyScope::kHardDisk, &IndexSetPaths::name_index},
    {"CDMAININDEX", KeyScope::kCd, &IndexSetPaths::main_index},
    {"CDMAINDESCINDEX", KeyScope::kCd, &IndexSetPaths::desc_index},
    {"CDMAINPATHINDEX", KeyScope::kCd, &IndexSetPaths::path_index},
    {"CDLONGINDEX", KeyScope::kCd, &IndexSetPaths::long_index},
    {"CDNAMEINDEX", KeyScope::kCd, &IndexSetPaths::name_index},
};

bool key_applies(const SettingKey& key, IndexSet mode) {
  switch (key.scope) {
    case KeyScope::kBoth:
      return true;
    case KeyScope::kHardDisk:
      return mode == IndexSet::kHardDisk;
    case KeyScope::kCd:
      return mode == IndexSet::kCd;
  }
  return false;
}

// The value after the key with blanks cut at both ends.
std::string setting_value(std::string_view line, std::string_view keyword) {
  // The caller has already matched the keyword, so the line is at least that long and substr
  // cannot throw.
  std::string value(line.substr(keyword.size()));
  text_ltrim(value);
  text_rtrim(value);
  return value;
}

std::string index_path_value(std::string_view line, std::string_view keyword) {
  std::string value = setting_value(line, keyword);
  // Cut after trimming, so that blanks around the path do not use up its 255 characters.
  cut_to(value, kMaxIndexPath);
  return value;
}

// The keys of directory areas and file lists, which no mode restricts.
enum class WalkKey { kDepth, kExclude, kAllList, kNewList, kNewDays, kUtf8 };

struct NamedWalkKey {
  std::string_view keyword;
  WalkKey key;
};

constexpr NamedWalkKey kWalkKeys[] = {
    {"SCANDEPTH", WalkKey::kDepth},       {"SCANEXCLUDE", WalkKey::kExclude},
    {"ALLFILESLIST", WalkKey::kAllList},  {"NEWFILESLIST", WalkKey::kNewList},
    {"NEWFILESDAYS", WalkKey::kNewDays},  {"LISTUTF8", WalkKey::kUtf8},
};

// The blank-separated words of a value.
void add_words(std::string_view value, std::vector<std::string>& words) {
  std::size_t at = 0;
  while (at < value.size()) {
    std::size_t end = value.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = value.size();
    if (end > at) words.emplace_back(value.substr(at, end - at));
    at = end + 1;
  }
}

bool take_walk_setting(std::string_view line, TolvikSettings& settings) {
  for (const NamedWalkKey& named : kWalkKeys) {
    if (line.substr(0, named.keyword.size()) != named.keyword) continue;
    std::string value = setting_value(line, named.keyword);
    switch (named.key) {
      case WalkKey::kDepth:
        settings.scan_depth = std::clamp(read_decimal(value), 0, kMaxScanDepth);
        break;
      case WalkKey::kExclude:
        add_words(value, settings.scan_excludes);
        break;
      case WalkKey::kAllList:
        settings.all_files_list = index_path_value(line, named.keyword);
        break;
      case WalkKey::kNewList:
        settings.new_files_list = index_path_value(line, named.keyword);
        break;
      case WalkKey::kNewDays:
        settings.new_files_days = std::max(read_decimal(value), 1);
        break;
      case WalkKey::kUtf8:
        settings.lists_utf8 = true;  // the key alone switches it on
        break;
    }
    return true;
  }
  return false;
}

}  // namespace

std::string_view area_prefix(IndexSet mode) {
  return mode == IndexSet::kCd ? "CD " : "HD ";
}

bool prepare_config_line(std::string& line) {
  // Trimming comes before the test below, so an indented ";" still marks a comment.
  text_ltrim(line);
  text_rtrim(line);
  text_upper(line);
  return !line.empty() && line[0] != ';';
}

void take_setting_line(std::string_view line, IndexSet mode,
                       TolvikSettings& settings) {
  if (take_walk_setting(line, settings)) return;
  for (const SettingKey& key : kSettingKeys) {
    if (!key_applies(key, mode) ||
        line.substr(0, key.keyword.size()) != key.keyword) {
      continue;
    }
    if (key.keyword == kUnixListsKey) {
      settings.unix_lists = true;  // the key alone switches it on
    } else if (key.file == nullptr) {
      settings.desc_begin = read_decimal(setting_value(line, key.keyword));
    } else {
      settings.paths.*key.file = index_path_value(line, key.keyword);
    }
    return;  // a line is one setting at most
  }
}

int32_t desc_column(const TolvikSettings& settings) {
  return settings.desc_begin < 1 ? 1 : settings.desc_begin;
}
