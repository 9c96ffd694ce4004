// Reader of varnek.cfg into Settings, with the per-task entries.
#include "varnek/config/config_reader.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "common/host/console.h"
#include "common/host/dir_search.h"
#include "common/host/ownership.h"
#include "common/host/text_file.h"
#include "common/text.h"
#include "common/version.h"
#include "varnek/records/macro_table.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace {

using List = std::vector<std::string> Settings::*;

// Where a text key's value goes: a field of Settings, or a file of one of
// its index sets.
struct Text {
  // A table row fills either field alone, or set and file together. Rows of list and limit keys
  // leave all three null.
  std::string Settings::*field = nullptr;
  IndexSetPaths Settings::*set = nullptr;
  std::string IndexSetPaths::*file = nullptr;

  constexpr Text() = default;
  // Not explicit, so that a row of kKeys can name a plain field as &Settings::chrs, or pass
  // nullptr where the key has no text.
  constexpr Text(std::string Settings::*settings_field) : field(settings_field) {}
  constexpr Text(IndexSetPaths Settings::*index_set, std::string IndexSetPaths::*set_file)
      : set(index_set), file(set_file) {}
  // Needs a Text with a target: with all pointers null the access is undefined. Only the two text
  // kinds and SYSOP/BBSNAME call it, and their rows in kKeys all name one.
  std::string& of(Settings& settings) const {
    return set != nullptr ? settings.*set.*file : settings.*field;
  }
};

// A time text begins with the hour's two digits before its first ":".
constexpr std::size_t kHourWidth = 2;
// The mark in a LOGFILE path that stands for the task number.
constexpr std::string_view kTaskMark = "@TASK";

// One key: what its value fills and how.
enum class KeyKind {
  kText,          // single text from the upper-cased line
  kTextCaseKept,  // single text from the line as written
  kList,          // list entry, upper case
  kTaskList,      // per-task list entry (ADDRESS)
  kTaskLimit,     // per-task limit
  kTimeList,      // per-task time text (NOREQTIME, CRAZYHOUR)
  kGoodLimit,     // favoured callers' limit, no designator
  kSpecial,       // handled by its own function
};

// Picks the number of a LimitSet that a limit key fills; limit_field turns it into the member.
enum class LimitField { kFiles, kMinutes, kKilobytes };

// A row of kKeys, filled by position: a row that needs a later member must give nullptr or "" for
// the ones before it. handle_key looks only at the members that belong to the kind.
struct Key {
  const char* keyword;
  KeyKind kind;
  Text text = {};
  List list = nullptr;
  // Handed to grow_list together with the new entry; rows without a list leave it empty.
  const char* tag = "";
  LimitSet Settings::*limits = nullptr;
  LimitField field = LimitField::kFiles;
};

// Lines are matched against these keywords by their beginning, and the first row that fits takes
// the line. A new keyword must therefore neither begin with an existing one nor be the beginning
// of one, or the order of the rows would decide. config_key_takes and config_keywords read the
// same table, so a row added here is known to them too.
const Key kKeys[] = {
    {"VNHEADER", KeyKind::kText, &Settings::vnheader},
    {"VNFOOTER", KeyKind::kText, &Settings::vnfooter},
    {"VNNOTFOUND", KeyKind::kText, &Settings::vnnotfound},
    {"TWITTEMPLATE", KeyKind::kText, &Settings::twittemplate},
    {"SLOWTEMPLATE", KeyKind::kText, &Settings::slowtemplate},
    {"NOREQTEMPLATE", KeyKind::kText, &Settings::noreqtemplate},
    {"CRAZYTEMPLATE", KeyKind::kText, &Settings::crazytemplate},
    {"PASSWORDFILE", KeyKind::kText, &Settings::passwordfile},
    {"HDMAININDEX", KeyKind::kText, {&Settings::hd, &IndexSetPaths::main_index}},
    {"HDMAINDESCINDEX", KeyKind::kText, {&Settings::hd, &IndexSetPaths::desc_index}},
    {"HDMAINPATHINDEX", KeyKind::kText, {&Settings::hd, &IndexSetPaths::path_index}},
    {"CDMAININDEX", KeyKind::kText, {&Settings::cd, &IndexSetPaths::main_index}},
    {"CDMAINDESCINDEX", KeyKind::kText, {&Settings::cd, &IndexSetPaths::desc_index}},
    {"CDMAINPATHINDEX", KeyKind::kText, {&Settings::cd, &IndexSetPaths::path_index}},
    {"HDLONGINDEX", KeyKind::kText, {&Settings::hd, &IndexSetPaths::long_index}},
    {"CDLONGINDEX", KeyKind::kText, {&Settings::cd, &IndexSetPaths::long_index}},
    {"HDNAMEINDEX", KeyKind::kText, {&Settings::hd, &IndexSetPaths::name_index}},
    {"CDNAMEINDEX", KeyKind::kText, {&Settings::cd, &IndexSetPaths::name_index}},
    {"SYSOP", KeyKind::kSpecial, &Settings::sysop},
    {"BBSNAME", KeyKind::kSpecial, &Settings::bbsname},
    {"TEXTFILENOTFOUND", KeyKind::kTextCaseKept, &Settings::textfilenotfound},
    {"TEXTPWERROR", KeyKind::kTextCaseKept, &Settings::textpwerror},
    {"TEXTNOREQ", KeyKind::kTextCaseKept, &Settings::textnoreq},
    {"TEXTLIMFILES", KeyKind::kTextCaseKept, &Settings::textlimfiles},
    {"TEXTLIMMINUT", KeyKind::kTextCaseKept, &Settings::textlimminut},
    {"TEXTLIMKILOB", KeyKind::kTextCaseKept, &Settings::textlimkilob},
    {"TEXTNOACCESS", KeyKind::kTextCaseKept, &Settings::textnoaccess},
    {"TEXTNOTNEWER", KeyKind::kTextCaseKept, &Settings::textnotnewer},
    {"TEXTLIMOPEN", KeyKind::kTextCaseKept, &Settings::textlimopen},
    {"TEXTREPLYSUBJECT", KeyKind::kTextCaseKept, &Settings::textreplysubject},
    {"TEXTMAILSUBJECT", KeyKind::kTextCaseKept, &Settings::textmailsubject},
    {"TEXTINFOSUBJECT", KeyKind::kTextCaseKept, &Settings::textinfosubject},
    {"TEXTECHOHEAD", KeyKind::kTextCaseKept, &Settings::textechohead},
    {"TEXTSENTHEAD", KeyKind::kTextCaseKept, &Settings::textsenthead},
    {"TEXTREFUSEDHEAD", KeyKind::kTextCaseKept, &Settings::textrefusedhead},
    {"TEXTCOLNAME", KeyKind::kTextCaseKept, &Settings::textcolname},
    {"TEXTCOLSIZE", KeyKind::kTextCaseKept, &Settings::textcolsize},
    {"TEXTCOLINFO", KeyKind::kTextCaseKept, &Settings::textcolinfo},
    {"TEXTCOLREASON", KeyKind::kTextCaseKept, &Settings::textcolreason},
    {"TEXTMAGICROW", KeyKind::kTextCaseKept, &Settings::textmagicrow},
    {"TEXTMAILNAME", KeyKind::kTextCaseKept, &Settings::textmailname},
    {"TEXTMAILROW", KeyKind::kTextCaseKept, &Settings::textmailrow},
    {"TEXTSERVICEROW", KeyKind::kTextCaseKept, &Settings::textservicerow},
    {"TEXTSERVICEOFF", KeyKind::kTextCaseKept, &Settings::textserviceoff},
    {"TEXTMAGICMISSING", KeyKind::kTextCaseKept, &Settings::textmagicmissing},
    {"TEXTMAILMISSING", KeyKind::kTextCaseKept, &Settings::textmailmissing},
    {"CHRS", KeyKind::kText, &Settings::chrs},
    {"PKTPATH", KeyKind::kSpecial},
    {"TEMPDIR", KeyKind::kSpecial},
    {"LOGFILE", KeyKind::kSpecial},
    {"LOGUTF8", KeyKind::kSpecial},
    {"ORDNERMAGIC", KeyKind::kText, &Settings::ordnermagic},
    {"MINSPEED", KeyKind::kSpecial},
    {"MAXOPENPATTERNS", KeyKind::kSpecial},
    {"MAILER", KeyKind::kSpecial},
    {"FIRSTSEND", KeyKind::kSpecial},
    {"MUSIK", KeyKind::kSpecial},
    {"MAGIC", KeyKind::kList, nullptr, &Settings::magic, "magic"},
    {"REQUESTMAIL", KeyKind::kList, nullptr, &Settings::requestmail, "requestmail"},
    {"SENDDATEI", KeyKind::kList, nullptr, &Settings::senddatei, "senddatei"},
    {"SENDMAIL", KeyKind::kList, nullptr, &Settings::sendmail, "sendmail"},
    {"SERVICE", KeyKind::kList, nullptr, &Settings::service, "service"},
    {"NOREQUEST", KeyKind::kList, nullptr, &Settings::norequest, "norequest"},
    {"FREEFILE", KeyKind::kList, nullptr, &Settings::freefile, "freefile"},
    {"TWITNAME", KeyKind::kList, nullptr, &Settings::twitname, "twitname"},
    {"TWITAKA", KeyKind::kList, nullptr, &Settings::twitaka, "twitaka"},
    {"TWITMAILER", KeyKind::kList, nullptr, &Settings::twitmailer, "twitmailer"},
    {"GOODNAME", KeyKind::kList, nullptr, &Settings::goodname, "goodname"},
    {"GOODAKA", KeyKind::kList, nullptr, &Settings::goodaka, "goodaka"},
    {"ADDRESS", KeyKind::kTaskList, nullptr, &Settings::address, "address"},
    {"ULIMITFILES", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::ulimit, LimitField::kFiles},
    {"ULIMITMINUTEN", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::ulimit, LimitField::kMinutes},
    {"ULIMITKILOBYTE", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::ulimit, LimitField::kKilobytes},
    {"KLIMITFILES", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::klimit, LimitField::kFiles},
    {"KLIMITMINUTEN", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::klimit, LimitField::kMinutes},
    {"KLIMITKILOBYTE", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::klimit, LimitField::kKilobytes},
    {"PLIMITFILES", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::plimit, LimitField::kFiles},
    {"PLIMITMINUTEN", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::plimit, LimitField::kMinutes},
    {"PLIMITKILOBYTE", KeyKind::kTaskLimit, nullptr, nullptr, "", &Settings::plimit, LimitField::kKilobytes},
    {"NOREQTIME", KeyKind::kTimeList, nullptr, &Settings::noreqtime, "noreqtime"},
    {"CRAZYHOUR", KeyKind::kTimeList, nullptr, &Settings::crazyhour, "crazyhour"},
    {"GOODLIMITFILES", KeyKind::kGoodLimit, nullptr, nullptr, "", &Settings::goodlimit, LimitField::kFiles},
    {"GOODLIMITMINUTEN", KeyKind::kGoodLimit, nullptr, nullptr, "", &Settings::goodlimit, LimitField::kMinutes},
    {"GOODLIMITKILOBYTE", KeyKind::kGoodLimit, nullptr, nullptr, "", &Settings::goodlimit, LimitField::kKilobytes},
};

// One line of the file: the upper-cased form and the form as written.
struct ConfigLine {
  // Keywords are matched on this form, and most values come from it, which makes them independent
  // of the case used in the file.
  std::string upper;
  // Kept for texts whose case matters, such as SYSOP and the TEXT... keys. It begins with the same
  // keyword, so the same key length cuts the value from either form.
  std::string written;
};

// The value after a key of the given length, trimmed.
std::string value_after(const std::string& line, std::size_t key_length) {
  // The line has matched the keyword, so it is at least key_length long; a keyword standing alone
  // gives an empty value rather than an exception.
  std::string value = line.substr(key_length);
  text_trim(value);
  return value;
}

// Returns a reference, so that handle_key can assign through it to the chosen number of any of the
// limit sets.
int32_t& limit_field(LimitSet& limits, LimitField field) {
  switch (field) {
    case LimitField::kMinutes:
      return limits.minutes;
    case LimitField::kKilobytes:
      return limits.kilobytes;
    case LimitField::kFiles:
      break;
  }
  return limits.files;
}

// ADDRESS and the limit keys: "designator rest"; true when it applies.
bool split_task_entry(const std::string& value, int32_t task,
                      std::string& rest) {
  // With task 2, "2 30" and "* 30" both apply and leave "30" in rest, while "3 30" does not apply.
  // rest is filled in either case, so callers must look at the result before they use it.
  std::size_t blank = value.find(' ');
  std::string designator;
  if (blank == std::string::npos) {
    // Without a blank the whole value is the rest and the designator stays empty; whether the
    // entry applies then depends on how an empty text reads as a number.
    rest = value;
  } else {
    designator = value.substr(0, blank);
    rest = value.substr(blank + 1);
    text_trim(designator);
    text_trim(rest);
  }
  return designator == "*" || designator_reads_as_task(designator, task);
}

// NOREQTIME and CRAZYHOUR: the designator up to and including the first
// blank applies when it reads as the task or holds a "*".
bool time_entry_applies(const std::string& value, int32_t task) {
  // Looser than split_task_entry, which takes "*" only as the whole designator: here a "*"
  // anywhere before the first blank makes the entry apply to each task. The time itself is not cut
  // out here but by time_text_of.
  std::size_t blank = value.find(' ');
  if (blank == std::string::npos) return designator_reads_as_task("", task);
  std::string designator = value.substr(0, blank + 1);
  text_ltrim(designator);
  return designator_reads_as_task(designator, task) ||
         designator.find('*') != std::string::npos;
}

// The time text runs from two characters before the line's first ":" to
// its end, trimmed. A line without ":" has none.
bool time_text_of(const std::string& upper_line, std::string& time_text) {
  // Searches the whole line, keyword and designator included, as neither needs to be split off
  // first: "NOREQTIME 1 22:00-23:30" has its first ":" after "22" and gives "22:00-23:30".
  std::size_t colon = upper_line.find(':');
  if (colon == std::string::npos) return false;
  // The test keeps the unsigned subtraction from wrapping when fewer than two characters stand
  // before the ":".
  time_text = upper_line.substr(colon < kHourWidth ? 0 : colon - kHourWidth);
  // With a one-digit hour the two characters before the ":" are a blank and the digit, so " 8:00"
  // becomes "8:00" here.
  text_trim(time_text);
  return true;
}

void handle_logfile(Run& run, std::string value) {
  std::size_t at = value.find(kTaskMark);
  if (at != std::string::npos) {
    value = value.substr(0, at) + decimal_text(run.task) +
            value.substr(at + kTaskMark.size());
    text_rtrim(value);
  }
  cut_to(value, kMaxSettingText);
  run.settings.logfile = value;
  // The log is opened as soon as its line is read, not after the whole file. Keys further down,
  // LOGUTF8 among them, have not been handled yet when the opening line below is written.
  open_log(run, value);
  write_log(run, LogCode::kPlain, varnek_version_text(" Gamma Begin"));
}

void handle_tempdir(Run& run, std::string value) {
  // The backslash must come before the number, so that the task gets a directory below TEMPDIR:
  // "C:\TMP" becomes "C:\TMP\2" for task 2, not "C:\TMP2".
  add_backslash(value);
  value += decimal_text(run.task);
  // Cut before it is stored and before the directory is made, so that both use the same path.
  cut_to(value, kMaxSettingText);
  run.settings.tempdir = value;
  // An existing directory or a failure is ignored; one made by root is
  // given to the owner of TEMPDIR.
  make_directory_for_parent_owner(value);
}

void handle_mailer(Run& run, const std::string& value) {
  // The value is already upper-cased, so the file may write the name in any case. A name that fits
  // none of the branches leaves the mailer as it was.
  if (value == "BINKLEY" || value == "CANTALOUP" || value == "T-MAIL") {
    run.settings.mailer = MailerKind::kBinkley;
  } else if (value == "XENIA") {
    run.settings.mailer = MailerKind::kXenia;
  } else if (value == "BINKD") {
    run.settings.mailer = MailerKind::kBinkd;
  }
}

void handle_special(Run& run, const Key& key, const ConfigLine& line,
                    std::size_t key_length) {
  // Taken from the upper-cased line; SYSOP and BBSNAME fetch their own value from the line as
  // written. A kSpecial row of kKeys needs a branch in the chain below, otherwise its line is
  // accepted and has no effect.
  std::string value = value_after(line.upper, key_length);
  // A std::string, so that the comparisons below compare characters and not the addresses of two
  // literals.
  std::string keyword = key.keyword;
  Settings& settings = run.settings;
  if (keyword == "SYSOP" || keyword == "BBSNAME") {
    std::string written = value_after(line.written, key_length);
    cut_to(written, kMaxSettingText);
    key.text.of(settings) = written;
    // The macro gets the same cut text as the setting, so the two cannot differ.
    set_macro_value(run.macros, keyword == "SYSOP" ? kSysopMacro : kBbsName,
                    written);
  } else if (keyword == "PKTPATH") {
    add_backslash(value);
    cut_to(value, kMaxSettingText);
    settings.pktpath = value;
  } else if (keyword == "TEMPDIR") {
    handle_tempdir(run, value);
  } else if (keyword == "LOGFILE") {
    handle_logfile(run, value);
  } else if (keyword == "MINSPEED") {
    settings.minspeed = read_decimal(value);
    // The macro is made from the number that was read, not from the text in the file, so it shows
    // the value the setting really holds.
    set_macro_value(run.macros, kMinBaud, decimal_text(settings.minspeed));
  } else if (keyword == "MAXOPENPATTERNS") {
    settings.maxopenpatterns = read_decimal(value);
  } else if (keyword == "MAILER") {
    handle_mailer(run, value);
  } else if (keyword == "FIRSTSEND") {
    // A switch: the key's presence turns it on, whatever follows it, and no line turns it off
    // again. MUSIK and LOGUTF8 work the same way.
    settings.firstsend = true;
  } else if (keyword == "MUSIK") {
    settings.musik = true;
  } else if (keyword == "LOGUTF8") {
    settings.logutf8 = true;
  }
}

void add_entry(Run& run, std::vector<std::string>& list, std::string entry,
               std::size_t width, const char* tag) {
  // The cut comes before the entry is handed on, so no entry reaches the list longer than its kind
  // allows. entry is a copy of its own and can be moved from afterwards.
  cut_to(entry, width);
  grow_list(run, list, std::move(entry), tag);
}

void handle_key(Run& run, const Key& key, const ConfigLine& line) {
  std::size_t key_length = std::char_traits<char>::length(key.keyword);
  Settings& settings = run.settings;
  // The default for all kinds; kTextCaseKept replaces it with the value from the line as written,
  // and kSpecial takes its own from the line.
  std::string value = value_after(line.upper, key_length);
  std::string rest;
  switch (key.kind) {
    case KeyKind::kText:
      cut_to(value, kMaxSettingText);
      // A single text is overwritten each time its key appears, so the last line in the file
      // counts, whereas list keys hand on one entry per line.
      key.text.of(settings) = value;
      break;
    case KeyKind::kTextCaseKept:
      value = value_after(line.written, key_length);
      cut_to(value, kMaxSettingText);
      key.text.of(settings) = value;
      break;
    case KeyKind::kList:
      add_entry(run, settings.*key.list, value, kMaxListEntry, key.tag);
      break;
    case KeyKind::kTaskList:
      // Lines for other tasks are skipped without a trace; only the rest, without the designator,
      // goes into the list.
      if (split_task_entry(value, run.task, rest)) {
        add_entry(run, settings.*key.list, rest, kMaxListEntry, key.tag);
      }
      break;
    case KeyKind::kTaskLimit:
      if (split_task_entry(value, run.task, rest)) {
        // Lines that do not apply leave the number as it was, so the last one that applies counts.
        // For task 2, "ULIMITFILES 2 10" sets 10 files, but a later "ULIMITFILES * 20" makes it
        // 20; a general line belongs above the special ones.
        limit_field(settings.*key.limits, key.field) = read_decimal(rest);
      }
      break;
    case KeyKind::kTimeList:
      // The designator is judged on the value, the time is cut from the whole line. Both must
      // succeed: an entry without ":" adds nothing, even when it is meant for this task.
      if (time_entry_applies(value, run.task) &&
          time_text_of(line.upper, rest)) {
        add_entry(run, settings.*key.list, rest, kMaxTimeEntry, key.tag);
      }
      break;
    case KeyKind::kGoodLimit:
      // The whole value is read as the number, since these keys carry no designator; a task number
      // put before it would be taken for part of the value.
      limit_field(settings.*key.limits, key.field) = read_decimal(value);
      break;
    case KeyKind::kSpecial:
      handle_special(run, key, line, key_length);
      break;
  }
}

}  // namespace

bool designator_reads_as_task(std::string_view designator, int32_t task) {
  // Compares numbers, not texts, and knows nothing of "*": callers that accept it test for it
  // themselves.
  return read_decimal(designator) == task;
}

bool config_key_takes(std::string_view upper_line) {
  // The same test by beginning as in handle_config_line, so both agree on which lines are keys.
  // The line must come trimmed and upper-cased, since a leading blank or a small letter prevents
  // the match. Empty lines and ";" comments give false, so a caller looking for unknown keys has
  // to leave them out first.
  for (const Key& key : kKeys) {
    if (upper_line.starts_with(key.keyword)) return true;
  }
  return false;
}

std::vector<std::string_view> config_keywords() {
  std::vector<std::string_view> keywords;
  // The views point at the string literals of the table, so they stay valid for the whole run; the
  // order is that of the rows.
  for (const Key& key : kKeys) keywords.emplace_back(key.keyword);
  return keywords;
}

void handle_config_line(Run& run, std::string_view raw_line) {
  ConfigLine line;
  line.written = std::string(raw_line);
  // Trimmed before the upper-cased copy is made, so that a key may be indented and both forms
  // begin with it.
  text_trim(line.written);
  line.upper = line.written;
  text_upper(line.upper);
  // A ";" makes a comment only as the first character after the blanks; further on in a line it
  // belongs to the value.
  if (line.upper.empty() || line.upper[0] == ';') return;
  for (const Key& key : kKeys) {
    // compare stops at the end of a line shorter than the keyword, which then simply does not
    // match. A line that no key takes falls out of the loop without effect.
    if (line.upper.compare(0, std::char_traits<char>::length(key.keyword),
                           key.keyword) == 0) {
      handle_key(run, key, line);
      return;  // no key is the beginning of another
    }
  }
}

void read_configuration(Run& run) {
  // Set before the first line is read, so that the task limits in the file replace these defaults
  // and a limit without a line keeps its own.
  run.settings.ulimit = run.settings.klimit = run.settings.plimit = kDefaultLimits;
  TextReader file;
  if (!file.open(kConfigFileName)) {
    fatal_file_error(run, FileError::kConfigFile, kConfigFileName);
  }
  int line_number = 0;
  std::string piece;
  // Pieces are handled one by one as they are read, each as a line of its own, so the order in the
  // file decides which of several values for a key remains.
  while (file.read_piece(piece, kMaxConfigLine)) {
    if (run.config_test) {
      // The literal is split after \x81, the u umlaut of code page 437, because the "fe" that
      // follows would otherwise be read as further hex digits of the escape. The count starts at
      // 0, so the first line is listed as "Zeile 0".
      console_write(format_text("\nPr\x81" "fe Zeile %d", line_number));
      ++line_number;
    }
    handle_config_line(run, piece);
  }
  file.close();
}
