// The checks of `varnek CFG`: what a call will need, reported on standard error.
#include "varnek/config/config_check.h"

#include <algorithm>
#include <string>

#include "common/host/console.h"
#include "common/host/file_checks.h"
#include "common/host/text_file.h"
#include "common/index_sets.h"
#include "common/long_name_index.h"
#include "common/name_index.h"
#include "common/text.h"
#include "varnek/config/config_entries.h"
#include "varnek/config/config_reader.h"
#include "varnek/run/run.h"

namespace {

constexpr std::size_t kMaxSuggestionDistance = 2;
constexpr char kNoPasswordFile[] = "NEIN";
// A UTF-8 character that code page 437 lacks was read as "?".
constexpr char kReplacedText[] = "Zeichen ohne Codepage-437-Form als \"?\" gelesen";
constexpr std::size_t kMaxCheckedLine = 1023;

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

// Reads varnek.cfg again, numbering its lines as the listing does.
void check_lines(std::vector<std::string>& findings) {
  TextReader file;
  if (!file.open(kConfigFileName)) return;
  int line_number = 0;
  std::string piece;
  while (file.read_piece(piece, kMaxConfigLine)) {
    std::string line = piece;
    text_trim(line);
    text_upper(line);
    if (!line.empty() && line[0] != ';' && !config_key_takes(line)) {
      std::string word = first_word(line);
      std::string finding = format_text("Zeile %d: %s ist kein Schl\x81ssel", line_number,
                                        word.c_str());
      std::string_view nearest = nearest_keyword(word);
      if (!nearest.empty()) finding += " - gemeint ist wohl " + std::string(nearest);
      findings.push_back(finding);
    }
    if (file.piece_replaced()) {
      findings.push_back(format_text("Zeile %d: %s", line_number, kReplacedText));
    }
    ++line_number;
  }
  file.close();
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
// character was read as "?".
void check_characters(std::vector<std::string>& findings, const char* key,
                      const std::string& path) {
  TextReader file;
  if (!file.open(path)) return;
  int line_number = 1;
  std::string piece;
  bool named = false;  // a line longer than a piece is named once
  while (file.read_piece(piece, kMaxCheckedLine)) {
    if (file.piece_replaced() && !named) {
      findings.push_back(std::string(key) + " " + path +
                         format_text(": Zeile %d: %s", line_number, kReplacedText));
      named = true;
    }
    if (!piece.empty() && piece.back() == '\n') {
      ++line_number;
      named = false;
    }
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

void check_directories(const Settings& settings, std::vector<std::string>& findings) {
  check_directory(findings, "PKTPATH", settings.pktpath);
  if (!settings.logfile.empty()) {
    check_directory(findings, "LOGFILE", directory_of(settings.logfile));
  }
  // The task's directory is made below TEMPDIR, one level only.
  if (!settings.tempdir.empty()) {
    std::string parent = directory_of(settings.tempdir);
    if (!is_directory(parent)) {
      findings.push_back("TEMPDIR " + shown(parent) + ": Verzeichnis fehlt");
    }
  }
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
    if (!file.path->empty()) check_file(findings, file.key, *file.path, "Indexdatei");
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
    check_file(cd_findings, file.key, *file.path, "Indexdatei");
  }
  if (configured > 0 && cd_findings.size() == static_cast<std::size_t>(configured) &&
      file_read_access(settings.cd.main_index) == Access::kMissing) {
    findings.push_back("Hinweis: kein CD-Index (" + shown(settings.cd.main_index) +
                       " fehlt), CD-Bereiche werden nicht durchsucht");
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
        check_text_file(findings, list.key, fixed_entry_path(entry));
      } else {
        check_file(findings, list.key, fixed_entry_path(entry), "Datei");
      }
    }
  }
}

}  // namespace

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
