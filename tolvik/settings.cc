// The settings of tolvik.cfg: mode, description column, index paths.
#include "tolvik/settings.h"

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
  std::string value(line.substr(keyword.size()));
  text_ltrim(value);
  text_rtrim(value);
  return value;
}

std::string index_path_value(std::string_view line, std::string_view keyword) {
  std::string value = setting_value(line, keyword);
  cut_to(value, kMaxIndexPath);
  return value;
}

}  // namespace

std::string_view area_prefix(IndexSet mode) {
  return mode == IndexSet::kCd ? "CD " : "HD ";
}

bool prepare_config_line(std::string& line) {
  text_ltrim(line);
  text_rtrim(line);
  text_upper(line);
  return !line.empty() && line[0] != ';';
}

void take_setting_line(std::string_view line, IndexSet mode,
                       TolvikSettings& settings) {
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
