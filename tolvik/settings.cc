// The settings of tolvik.cfg: mode, description column, index paths.
#include "tolvik/settings.h"

#include "common/text.h"

namespace {

// Turns lines of tolvik.cfg into fields of TolvikSettings by way of a keyword table. A line has to
// pass prepare_config_line first, because take_setting_line compares keywords exactly, in upper
// case and from the first character. Rows that belong to the other mode are passed over, so one
// configuration can serve both builds. The description column is stored as read and gets its lower
// bound only in desc_column.
enum class SettingKind { kDescBegin, kMainIndex, kPathIndex, kDescIndex, kLongIndex,
                         kNameIndex };
enum class KeyScope { kBoth, kHardDisk, kCd };

struct SettingKey {
  std::string_view keyword;
  KeyScope scope;
  SettingKind kind;
};

// No keyword is the beginning of another, so the order of the rows does not matter. A new key that
// starts with an existing one would have to stand before it.
constexpr SettingKey kSettingKeys[] = {
    {"DESCBEGIN", KeyScope::kBoth, SettingKind::kDescBegin},
    {"HDMAININDEX", KeyScope::kHardDisk, SettingKind::kMainIndex},
    {"HDMAINDESCINDEX", KeyScope::kHardDisk, SettingKind::kDescIndex},
    {"HDMAINPATHINDEX", KeyScope::kHardDisk, SettingKind::kPathIndex},
    {"HDLONGINDEX", KeyScope::kHardDisk, SettingKind::kLongIndex},
    {"HDNAMEINDEX", KeyScope::kHardDisk, SettingKind::kNameIndex},
    {"CDMAININDEX", KeyScope::kCd, SettingKind::kMainIndex},
    {"CDMAINDESCINDEX", KeyScope::kCd, SettingKind::kDescIndex},
    {"CDMAINPATHINDEX", KeyScope::kCd, SettingKind::kPathIndex},
    {"CDLONGINDEX", KeyScope::kCd, SettingKind::kLongIndex},
    {"CDNAMEINDEX", KeyScope::kCd, SettingKind::kNameIndex},
};

bool key_applies(const SettingKey& key, BuildMode mode) {
  switch (key.scope) {
    case KeyScope::kBoth:
      return true;
    case KeyScope::kHardDisk:
      return mode == BuildMode::kHardDisk;
    case KeyScope::kCd:
      return mode == BuildMode::kCd;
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

}  // namespace

std::string_view area_prefix(BuildMode mode) {
  return mode == BuildMode::kCd ? "CD " : "HD ";
}

bool prepare_config_line(std::string& line) {
  // Trimming comes before the test below, so an indented ";" still marks a comment.
  text_ltrim(line);
  text_rtrim(line);
  text_upper(line);
  return !line.empty() && line[0] != ';';
}

void take_setting_line(std::string_view line, BuildMode mode,
                       TolvikSettings& settings) {
  for (const SettingKey& key : kSettingKeys) {
    // Only the start of the line is compared and no blank is required after the key: "DESCBEGIN20"
    // and "DESCBEGIN 20" both leave "20" as the value.
    if (!key_applies(key, mode) ||
        line.substr(0, key.keyword.size()) != key.keyword) {
      continue;
    }
    switch (key.kind) {
      case SettingKind::kDescBegin:
        settings.desc_begin = read_decimal(setting_value(line, key.keyword));
        break;
      case SettingKind::kMainIndex:
        settings.main_index = index_path_value(line, key.keyword);
        break;
      case SettingKind::kPathIndex:
        settings.path_index = index_path_value(line, key.keyword);
        break;
      case SettingKind::kDescIndex:
        settings.desc_index = index_path_value(line, key.keyword);
        break;
      case SettingKind::kLongIndex:
        settings.long_index = index_path_value(line, key.keyword);
        break;
      case SettingKind::kNameIndex:
        settings.name_index = index_path_value(line, key.keyword);
        break;
    }
    return;  // a line is one setting at most
  }
}

int32_t desc_column(const TolvikSettings& settings) {
  return settings.desc_begin < 1 ? 1 : settings.desc_begin;
}
