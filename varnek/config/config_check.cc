// The checks of `varnek CFG`: what a call will need, reported on standard error.
#include "varnek/config/config_check.h"

#include <algorithm>
#include <string>

#include "common/host/console.h"
#include "common/host/dir_search.h"
#include "common/host/entries.h"
#include "common/host/file_checks.h"
#include "common/host/path.h"
#include "common/host/text_file.h"
#include "common/index_sets.h"
#include "common/long_name_index.h"
#include "common/name_index.h"
#include "common/name_index_check.h"
#include "common/text.h"
#include "varnek/config/config_entries.h"
#include "varnek/config/config_reader.h"
#include "varnek/config/magic_folder.h"
#include "varnek/config/text_coding.h"
#include "varnek/run/error_report.h"
#include "varnek/run/run.h"

namespace {

constexpr std::size_t kMaxSuggestionDistance = 2;
constexpr char kNoPasswordFile[] = "NEIN";
// A UTF-8 character that code page 437 lacks was read as "?".
constexpr char kReplacedText[] = "Zeichen ohne Codepage-437-Form als \"?\" gelesen";
constexpr std::size_t kMaxCheckedLine = 1023;
// A text read as code page 437 that holds UTF-8 characters as well.
constexpr char kMixedText[] =
    "UTF-8 (Zeile %d) und Codepage 437 (Zeile %d) gemischt, Umlaute kommen verst\x81mmelt an";
constexpr char kMixedConfigText[] =
    "UTF-8 (Zeile %d, Pr\x81" "fe Zeile %d) und Codepage 437 (Zeile %d, Pr\x81" "fe Zeile %d) "
    "gemischt, Umlaute kommen verst\x81mmelt an";

// Edit distance (insert, delete, replace one character) of two words.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      std::size_t replace = diagonal + (a[i - 1] == b[j - 1] ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, replace});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The first word of a trimmed line: up to its first blank or tab.
std::string first_word(const std::string& line) {
  return line.substr(0, line.find_first_of(" \t"));
}

constexpr char kLateLogCodingText[] =
    "LOGUTF8 steht nach LOGFILE, die erste Zeile des Logs bleibt Codepage 437 mit CR LF";

// A line of varnek.cfg as the file counts it (from 1, as editors and
// grep -n do) beside the number the listing shows it under.
std::string config_line_head(int line, int listed) {
  return format_text("Zeile %d (Pr\x81" "fe Zeile %d): ", line, listed);
}

// Reads varnek.cfg again, numbering its pieces as the listing does and its
// lines as the file does.
void check_lines(std::vector<std::string>& findings) {
  TextReader file;
  if (!file.open(kConfigFileName)) return;
  int listed = 0;
  int line_number = 1;
  CodingLines coding;
  int utf8_listed = 0;  // the listing numbers of coding's lines
  int cp437_listed = 0;
  std::string piece;
  bool log_named = false;
  while (file.read_piece(piece, kMaxConfigLine)) {
    std::string line = piece;
    text_trim(line);
    text_upper(line);
    // The log's first line is written when LOGFILE is read.
    if (line.rfind("LOGFILE", 0) == 0) log_named = true;
    if (line.rfind("LOGUTF8", 0) == 0 && log_named) {
      findings.push_back(config_line_head(line_number, listed) + kLateLogCodingText);
    }
    if (!line.empty() && line[0] != ';' && !config_key_takes(line)) {
      std::string word = first_word(line);
      std::string finding =
          config_line_head(line_number, listed) + word + " ist kein Schl\x81ssel";
      std::string_view nearest = nearest_keyword(word);
      if (!nearest.empty()) finding += " - gemeint ist wohl " + std::string(nearest);
      findings.push_back(finding);
    }
    if (file.piece_replaced()) {
      findings.push_back(config_line_head(line_number, listed) + kReplacedText);
    }
    if (!file.is_utf8()) {
      CodingLines before = coding;
      scan_coding(piece, line_number, coding);
      if (before.utf8 == 0 && coding.utf8 != 0) utf8_listed = listed;
      if (before.cp437 == 0 && coding.cp437 != 0) cp437_listed = listed;
    }
    if (!piece.empty() && piece.back() == '\n') ++line_number;
    ++listed;
  }
  file.close();
  if (coding.mixed()) {
    findings.push_back(std::string(kConfigFileName) + ": " +
                       format_text(kMixedConfigText, coding.utf8, utf8_listed, coding.cp437,
                                   cp437_listed));
  }
}

// The directory part of a path text ("" for the working directory).
std::string directory_of(const std::string& path_text) {
  std::size_t end = path_text.find_last_of("\\/");
  return end == std::string::npos ? std::string() : path_text.substr(0, end + 1);
}

std::string shown(const std::string& path_text) {
  return path_text.empty() ? std::string("(Arbeitsverzeichnis)") : path_text;
}

void check_directory(std::vector<std::string>& findings, const char* key,
                     const std::string& dir) {
  std::string head = std::string(key) + " " + shown(dir) + ": ";
  switch (directory_write_access(dir)) {
    case Access::kMissing:
      findings.push_back(head + "Verzeichnis fehlt");
      break;
    case Access::kWrongKind:
      findings.push_back(head + "ist kein Verzeichnis");
      break;
    case Access::kDenied:
      findings.push_back(head + "Verzeichnis nicht beschreibbar");
      break;
    case Access::kUsable:
      break;
  }
}

void check_file(std::vector<std::string>& findings, const char* key,
                const std::string& path, const char* kind) {
  Access access = file_read_access(path);
  if (access == Access::kUsable) return;
  std::string head = std::string(key) + " " + path + ": " + kind;
  findings.push_back(head + (access == Access::kMissing ? " fehlt" : " nicht lesbar"));
}

// Names each line of a readable text file (counted from 1) in which a UTF-8
// character was read as "?", and a file read as code page 437 that holds
// UTF-8 characters too.
void check_characters(std::vector<std::string>& findings, const char* key,
                      const std::string& path) {
  TextReader file;
  if (!file.open(path)) return;
  int line_number = 1;
  std::string piece;
  CodingLines coding;
  bool named = false;  // a line longer than a piece is named once
  while (file.read_piece(piece, kMaxCheckedLine)) {
    if (file.piece_replaced() && !named) {
      findings.push_back(std::string(key) + " " + path +
                         format_text(": Zeile %d: %s", line_number, kReplacedText));
      named = true;
    }
    if (!file.is_utf8()) scan_coding(piece, line_number, coding);
    if (!piece.empty() && piece.back() == '\n') {
      ++line_number;
      named = false;
    }
  }
  if (coding.mixed()) {
    findings.push_back(std::string(key) + " " + path + ": " +
                       format_text(kMixedText, coding.utf8, coding.cp437));
  }
}

// A text file that a call reads: present and readable, and every character
// it holds has a code page 437 form.
void check_text_file(std::vector<std::string>& findings, const char* key,
                     const std::string& path) {
  check_file(findings, key, path, "Datei");
  if (file_read_access(path) == Access::kUsable) check_characters(findings, key, path);
}

struct NamedFile {
  const char* key;
  const std::string* path;
};


// The log file itself: the run has just opened (or made) it, so one that
// is there must take the lines of this user's calls.
void check_log_file(std::vector<std::string>& findings, const std::string& path) {
  if (directory_write_access(directory_of(path)) != Access::kUsable) return;
  std::string head = "LOGFILE " + path + ": ";
  switch (file_write_access(path)) {
    case Access::kWrongKind:
      findings.push_back(head + "ist keine Datei");
      break;
    case Access::kDenied:
      findings.push_back(head + "Datei nicht beschreibbar");
      break;
    case Access::kMissing:
    case Access::kUsable:
      break;
  }
}

// TEMPDIR itself must take the task's directory, and that directory must
// be one that staging trusts.
void check_temporary_directory(std::vector<std::string>& findings, const std::string& task_dir) {
  std::string parent = directory_of(task_dir);
  Access access = directory_write_access(parent);
  check_directory(findings, "TEMPDIR", parent);
  if (access != Access::kUsable) return;
  const char* reason = distrust_reason(directory_standing(host_path(task_dir)));
  if (reason != nullptr) {
    findings.push_back("TEMPDIR " + task_dir + ": " + reason + ", wird nicht benutzt");
  }
}

void check_directories(const Settings& settings, std::vector<std::string>& findings) {
  check_directory(findings, "PKTPATH", settings.pktpath);
  if (!settings.logfile.empty()) {
    check_directory(findings, "LOGFILE", directory_of(settings.logfile));
    check_log_file(findings, settings.logfile);
  }
  // The task's directory is made below TEMPDIR, one level only.
  if (!settings.tempdir.empty()) check_temporary_directory(findings, settings.tempdir);
}

// A name index that does not fit its main index, or that is damaged, is
// not used: every call then reads the whole main index, which works but
// costs time.
void check_name_index(std::vector<std::string>& findings, const char* key,
                      const IndexSetPaths& files, IndexSet set) {
  const std::string& path = files.name_index;
  if (path.empty() || file_read_access(path) != Access::kUsable) return;
  HostFile main;
  FileIdentity identity;
  if (!main.open(files.main_index, OpenMode::kRead) || !main.identity(identity)) return;
  const char* finding = nullptr;
  switch (check_name_index_file(path, identity)) {
    case NameIndexFit::kFits:
      return;
    case NameIndexFit::kOtherMain:
      finding = "passt nicht zum Hauptindex";
      break;
    case NameIndexFit::kDamaged:
      finding = "ist besch\x84" "digt";
      break;
  }
  findings.push_back(std::string(key) + " " + path + ": " + finding +
                     ", wird nicht benutzt (" + std::string(index_set_build_command(set)) +
                     " neu starten)");
}

// A long-name index that a call would refuse is read whole here, with
// every check a call makes on the parts it reads.
void check_long_index(std::vector<std::string>& findings, const char* key,
                      const std::string& path, IndexSet set) {
  if (path.empty() || file_read_access(path) != Access::kUsable) return;
  const std::string rebuild(index_set_build_command(set));
  LongNameIndexReader reader;
  LongIndexOpen opened = reader.open(path);
  if (opened == LongIndexOpen::kOldVersion) {
    findings.push_back(std::string(key) + " " + path + ": altes Format, wird nicht benutzt (" +
                       rebuild + " neu starten)");
  } else if (opened != LongIndexOpen::kOpened || !reader.check_whole()) {
    findings.push_back(std::string(key) + " " + path + ": beschaedigt, wird nicht benutzt (" +
                       rebuild + " neu starten)");
  }
}

// An index file that is missing is made by the build of its set.
void check_index_file(std::vector<std::string>& findings, const char* key,
                      const std::string& path, IndexSet set) {
  std::size_t before = findings.size();
  check_file(findings, key, path, "Indexdatei");
  if (findings.size() > before && file_read_access(path) == Access::kMissing) {
    findings.back() += " (" + std::string(index_set_build_command(set)) + " starten)";
  }
}

// The hard-disk set is needed by every call; a missing CD set only means
// that there are no CD areas.
void check_index_files(const Settings& settings, std::vector<std::string>& findings) {
  const NamedFile hard_disk[] = {{"HDMAININDEX", &settings.hd.main_index},
                                 {"HDMAINPATHINDEX", &settings.hd.path_index},
                                 {"HDMAINDESCINDEX", &settings.hd.desc_index},
                                 {"HDLONGINDEX", &settings.hd.long_index},
                                 {"HDNAMEINDEX", &settings.hd.name_index}};
  if (settings.hd.main_index.empty()) findings.push_back("HDMAININDEX fehlt in varnek.cfg");
  for (const NamedFile& file : hard_disk) {
    if (!file.path->empty()) check_index_file(findings, file.key, *file.path, IndexSet::kHardDisk);
  }
  const NamedFile cd[] = {{"CDMAININDEX", &settings.cd.main_index},
                          {"CDMAINPATHINDEX", &settings.cd.path_index},
                          {"CDMAINDESCINDEX", &settings.cd.desc_index},
                          {"CDLONGINDEX", &settings.cd.long_index},
                          {"CDNAMEINDEX", &settings.cd.name_index}};
  std::vector<std::string> cd_findings;
  int configured = 0;
  for (const NamedFile& file : cd) {
    if (file.path->empty()) continue;
    ++configured;
    check_index_file(cd_findings, file.key, *file.path, IndexSet::kCd);
  }
  if (configured > 0 && cd_findings.size() == static_cast<std::size_t>(configured) &&
      file_read_access(settings.cd.main_index) == Access::kMissing) {
    findings.push_back("Hinweis: kein CD-Index (" + shown(settings.cd.main_index) +
                       " fehlt), CD-Bereiche werden nicht durchsucht - tolvik -C starten "
                       "oder die CD-Schl\x81ssel mit ; auskommentieren");
  } else {
    findings.insert(findings.end(), cd_findings.begin(), cd_findings.end());
  }
  check_name_index(findings, "HDNAMEINDEX", settings.hd, IndexSet::kHardDisk);
  check_name_index(findings, "CDNAMEINDEX", settings.cd, IndexSet::kCd);
  check_long_index(findings, "HDLONGINDEX", settings.hd.long_index, IndexSet::kHardDisk);
  check_long_index(findings, "CDLONGINDEX", settings.cd.long_index, IndexSet::kCd);
}

void check_text_files(const Settings& settings, std::vector<std::string>& findings) {
  if (settings.vnheader.empty()) findings.push_back("VNHEADER fehlt in varnek.cfg");
  if (settings.vnfooter.empty()) findings.push_back("VNFOOTER fehlt in varnek.cfg");
  const NamedFile templates[] = {
      {"VNHEADER", &settings.vnheader},         {"VNFOOTER", &settings.vnfooter},
      {"VNNOTFOUND", &settings.vnnotfound},     {"TWITTEMPLATE", &settings.twittemplate},
      {"SLOWTEMPLATE", &settings.slowtemplate}, {"NOREQTEMPLATE", &settings.noreqtemplate},
      {"CRAZYTEMPLATE", &settings.crazytemplate}};
  for (const NamedFile& file : templates) {
    if (!file.path->empty()) check_text_file(findings, file.key, *file.path);
  }
  if (!settings.passwordfile.empty() && settings.passwordfile != kNoPasswordFile) {
    check_text_file(findings, "PASSWORDFILE", settings.passwordfile);
  }
  struct NamedList {
    const char* key;
    const std::vector<std::string>* entries;
    bool text;  // sent as a netmail; SENDDATEI files go out as they are
  };
  for (const NamedList& list : {NamedList{"REQUESTMAIL", &settings.requestmail, true},
                                NamedList{"SENDMAIL", &settings.sendmail, true},
                                NamedList{"SENDDATEI", &settings.senddatei, false}}) {
    for (const std::string& entry : *list.entries) {
      if (list.text) {
        // A mail request's password is no part of its file's name.
        const bool request = list.entries == &settings.requestmail;
        check_text_file(findings, list.key,
                        request ? mail_entry_path(entry) : fixed_entry_path(entry));
      } else {
        check_file(findings, list.key, fixed_entry_path(entry), "Datei");
      }
    }
  }
}

// What a magic's target names: a file to send, or a pattern that matches
// at least one; head names the entry.
void check_magic_target(std::vector<std::string>& findings, const std::string& head,
                        const std::string& target, bool pattern) {
  if (pattern) {
    if (find_files(target).empty()) findings.push_back(head + ": keine Datei passt zum Muster");
    return;
  }
  switch (file_read_access(target)) {
    case Access::kMissing:
      findings.push_back(head + ": Datei fehlt");
      break;
    case Access::kWrongKind:
      findings.push_back(head + ": ist ein Verzeichnis, keine Datei");
      break;
    case Access::kDenied:
      findings.push_back(head + ": Datei nicht lesbar");
      break;
    case Access::kUsable:
      break;
  }
}

void check_magic_entries(const Settings& settings, std::vector<std::string>& findings) {
  for (const std::string& entry : settings.magic) {
    MagicTarget magic;
    if (!magic_target_of(entry, magic)) continue;
    std::string head = "MAGIC " + magic.name + " " + (magic.newest ? "#" : "") + magic.target;
    check_magic_target(findings, head, magic.target, magic.pattern);
  }
}

bool has_magic_entry(const Settings& settings, const std::string& name) {
  for (const std::string& entry : settings.magic) {
    MagicTarget magic;
    if (magic_target_of(entry, magic) && magic.name == name) return true;
  }
  return false;
}

// Why a file of the magic folder is no magic.
const char* unread_reason(FolderFileRead read) {
  switch (read) {
    case FolderFileRead::kNotRegular:
      return "ist keine Datei (ein Link wird nicht verfolgt), wird nicht benutzt";
    case FolderFileRead::kTooLarge:
      return "gr\x94\xE1" "er als 16384 Bytes, wird nicht benutzt";
    case FolderFileRead::kUnreadable:
      return "nicht lesbar";
    case FolderFileRead::kRead:
      break;
  }
  return nullptr;
}

void check_folder_magic(const Settings& settings, const FolderMagic& magic,
                        std::vector<std::string>& findings) {
  const std::string file = folder_file_text(settings.ordnermagic, magic.file);
  const std::string head = "ORDNERMAGIC " + file;
  if (has_magic_entry(settings, magic.name)) {
    findings.push_back(head + ": " + magic.name + " ist auch ein MAGIC-Eintrag, der gilt");
  }
  if (magic.targets.empty()) findings.push_back(head + ": nennt keine Datei");
  if (magic.more_targets) {
    findings.push_back(head + format_text(": mehr als %d Zeilen, die weiteren werden nicht "
                                          "gesendet",
                                          static_cast<int>(kMaxMagicTargets)));
  }
  for (const std::string& target : magic.targets) {
    check_magic_target(findings, head + " " + target, target,
                       folder_target_is_pattern(magic, target));
  }
}

}  // namespace

std::vector<FolderMagic> folder_magics(const Settings& settings,
                                       std::vector<std::string>* findings) {
  std::vector<FolderMagic> magics;
  if (settings.ordnermagic.empty()) return magics;
  const std::string head = "ORDNERMAGIC " + settings.ordnermagic + ": ";
  std::vector<std::string> files;
  bool more = false;
  if (!list_magic_folder(settings.ordnermagic, files, more)) {
    if (findings != nullptr) {
      findings->push_back(head + (is_directory(settings.ordnermagic) ? "Verzeichnis nicht lesbar"
                                                                      : "Verzeichnis fehlt"));
    }
    return magics;
  }
  if (more && findings != nullptr) {
    findings->push_back(head + format_text("mehr als %d Eintr\x84ge, die weiteren werden nicht "
                                           "gelesen",
                                           static_cast<int>(kMaxFolderEntries)));
  }
  for (const std::string& file : files) {
    FolderMagic magic;
    FolderFileRead read = read_folder_magic(settings.ordnermagic, file, magic);
    if (read == FolderFileRead::kRead) {
      if (findings != nullptr) check_folder_magic(settings, magic, *findings);
      magics.push_back(std::move(magic));
    } else if (findings != nullptr) {
      findings->push_back("ORDNERMAGIC " + folder_file_text(settings.ordnermagic, file) + ": " +
                          unread_reason(read));
    }
  }
  return magics;
}

void list_folder_magics(const Settings& settings) {
  std::string text;
  for (const FolderMagic& magic : folder_magics(settings, nullptr)) {
    const char* guarded = magic.password.empty() ? "" : " (mit Passwort)";
    for (const std::string& target : magic.targets) {
      text += format_text("\nOrdnermagic %s -> %s%s", magic.name.c_str(), target.c_str(), guarded);
    }
  }
  console_write(text);
}

std::string_view nearest_keyword(std::string_view word) {
  std::string_view nearest;
  std::size_t best = kMaxSuggestionDistance + 1;
  for (std::string_view keyword : config_keywords()) {
    std::size_t distance = edit_distance(word, keyword);
    if (distance < best) {
      best = distance;
      nearest = keyword;
    }
  }
  return nearest;
}

std::vector<std::string> configuration_findings(const Run& run) {
  std::vector<std::string> findings;
  check_lines(findings);
  check_directories(run.settings, findings);
  check_index_files(run.settings, findings);
  check_text_files(run.settings, findings);
  check_magic_entries(run.settings, findings);
  folder_magics(run.settings, &findings);
  return findings;
}

void report_findings(const std::vector<std::string>& findings) {
  if (findings.empty()) return;
  std::string text;
  for (const std::string& finding : findings) text += finding + "\n";
  text += findings.size() == 1 ? std::string("1 Befund\n")
                               : format_text("%d Befunde\n", static_cast<int>(findings.size()));
  console_error(text);
}
