// Settings: every value of varnek.cfg, one field per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/index_sets.h"

// Three limits of a call: files, minutes of transfer time, kilobytes (1000).
struct LimitSet {
  int32_t files = 0;
  int32_t minutes = 0;
  int32_t kilobytes = 0;
  bool operator==(const LimitSet&) const = default;
};

// The limits of a call that no key sets.
inline constexpr LimitSet kDefaultLimits{10, 30, 2000};

// How the response list names files (MAILER key).
enum class MailerKind {
  kPlain = 0,    // no MAILER line: bare paths, "^" for files made for the call
  kBinkley = 1,  // BINKLEY, CANTALOUP, T-MAIL: as kPlain
  kXenia = 2,    // XENIA: "+" before files to send
  kBinkd = 3,    // BINKD: "=" for files made for the call, "+" for the rest
};

inline constexpr std::size_t kMaxSettingText = 255;  // single text values
inline constexpr std::size_t kMaxListEntry = 99;     // list entries
inline constexpr std::size_t kMaxTimeEntry = 254;    // NOREQTIME, CRAZYHOUR
inline constexpr std::size_t kMaxConfigLine = 1023;  // a line of varnek.cfg
// Such a pattern costs about 3 ms at a million records: a call of them
// stays within a second a set.
inline constexpr int32_t kDefaultMaxOpenPatterns = 200;

struct Settings {
  // Single texts.
  std::string vnheader, vnfooter, vnnotfound;
  std::string twittemplate, slowtemplate, noreqtemplate, crazytemplate;
  std::string passwordfile;
  // The index sets: HD… and CD… keys.
  IndexSetPaths hd, cd;
  std::string sysop, bbsname;  // case kept
  std::string textfilenotfound, textpwerror, textnoreq, textlimfiles,
      textlimminut, textlimkilob, textnoaccess;  // case kept
  std::string textnotnewer = "Keine neuere Version";  // case kept
  std::string textlimopen = "Zu viele Muster mit * oder ? vorn";  // case kept
  // The fixed texts of the reply that a caller reads, case kept: the
  // subjects, the report's headings and column words, and the words of the
  // special names' rows and failure lines.
  std::string textreplysubject = "Dein Filerequest";
  std::string textmailsubject = "Deine Anforderung...";
  std::string textinfosubject = "Info...";
  std::string textechohead = "Dein Requestauftrag:";
  std::string textsenthead = "wurde wie folgt ausgefuehrt:";
  std::string textrefusedhead = "Der Request folgender Files konnte nicht durchgefuehrt werden:";
  std::string textcolname = "File-Name";
  std::string textcolsize = "Groesse";
  std::string textcolinfo = "File-Info";
  std::string textcolreason = "Grund";
  std::string textmagicrow = "Magic-Request";
  std::string textmailname = "Entfaellt";
  std::string textmailrow = "Mail-Request";
  std::string textservicerow = "Service-Request";
  std::string textserviceoff = "Service-Request nicht aktiv";
  std::string textmagicmissing = "MagicFile z.Zt. nicht vorhanden";
  std::string textmailmissing = "Mail-Text z.Zt. nicht verfuegbar";
  std::string chrs;  // FTS-5003 character set of our messages, empty for none
  // Directories and the log.
  std::string pktpath;  // ends in "\"
  std::string tempdir;  // TEMPDIR + task number, no trailing "\"
  std::string logfile;  // "@TASK" replaced
  std::string ordnermagic;  // the magic-file folder, empty for none
  // Numbers, choices and flags.
  int32_t minspeed = 0;
  // The distinct requests of a call that may be tried on every record
  // (patterns beginning with "*" or "?"); the further ones are refused.
  // 0 or less: no bound.
  int32_t maxopenpatterns = kDefaultMaxOpenPatterns;
  MailerKind mailer = MailerKind::kPlain;
  bool firstsend = false;
  bool musik = false;
  bool logutf8 = false;  // log lines in UTF-8 with LF line ends
  // Lists, in file order.
  std::vector<std::string> magic, requestmail, senddatei, sendmail, service,
      norequest, freefile, twitname, twitaka, twitmailer, goodname, goodaka;
  // Per-task entries.
  std::vector<std::string> address;
  std::vector<std::string> noreqtime, crazyhour;  // time texts
  LimitSet ulimit = kDefaultLimits;
  LimitSet klimit = kDefaultLimits;
  LimitSet plimit = kDefaultLimits;
  LimitSet goodlimit{0, 0, 0};
};

// The files of one index set.
inline const IndexSetPaths& index_set_paths(const Settings& settings, IndexSet set) {
  return set == IndexSet::kCd ? settings.cd : settings.hd;
}

// Whether either index set has a long-name index configured.
inline bool long_names_configured(const Settings& settings) {
  return !settings.hd.long_index.empty() || !settings.cd.long_index.empty();
}
