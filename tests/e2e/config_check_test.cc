// End-to-end tests of `varnek CFG`: findings on standard error, the listing unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/long_name_index.h"
#include "harness.h"

namespace {

// The names are in lower case here, while the findings give them in upper case. PASSWORDFILE NEIN
// asks for no file, so a case that wants one adds a later PASSWORDFILE line.
const std::string kConfig =
    "; Testbox\r\n"
    "LOGFILE logs\\varnek.log\r\n"
    "PKTPATH pkt\r\n"
    "TEMPDIR tmp\r\n"
    "PASSWORDFILE NEIN\r\n"
    "HDMAININDEX hd.idx\r\nHDMAINPATHINDEX hd.pth\r\nHDMAINDESCINDEX hd.dsc\r\n"
    "CDMAININDEX cd.idx\r\nCDMAINPATHINDEX cd.pth\r\nCDMAINDESCINDEX cd.dsc\r\n"
    "VNHEADER kopf.txt\r\n"
    "VNFOOTER fuss.txt\r\n"
    "REQUESTMAIL REGELN texte\\regeln.txt\r\n";
// Must equal the number of lines in kConfig, with the remark on top counted. They are listed as 0
// to 13, so the first extra line is "Zeile 14"; a line added to kConfig shifts the numbers in the
// expected findings too.
constexpr int kConfigLines = 14;

// A system that has everything its configuration names.
void write_system(const Scratch& s, const std::string& extra_lines) {
  s.write("varnek.cfg", kConfig + extra_lines);
  for (const char* dir : {"logs", "pkt", "tmp"}) s.make_dir(dir);
  // One byte is enough, even for the index files: the complete system is expected to give no
  // finding, so their contents are not judged here.
  for (const char* file : {"hd.idx", "hd.pth", "hd.dsc", "cd.idx", "cd.pth", "cd.dsc",
                           "kopf.txt", "fuss.txt", "texte/regeln.txt"}) {
    s.write(file, "x");
  }
}

// The listing on standard output after the banner, as it always was.
std::string listing(int lines) {
  std::string out = "\n\nTeste varnek.cfg mit Task 1\n\n";
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and "fe" would become part of it.
  for (int i = 0; i < lines; ++i) out += "\nPr\x81" "fe Zeile " + std::to_string(i);
  return out + "\n\nScheinbar alles ok...\n";
}

void remove(const Scratch& s, const char* relative) {
  // remove_all takes files and whole directories alike, so a case can drop "texte" together with
  // the text inside it.
  std::filesystem::remove_all(s.path(relative));
}

struct FindingCase {
  const char* name;
  std::string extra_lines;          // after the common configuration
  void (*spoil)(const Scratch& s);  // what is taken from the system
  std::vector<std::string> findings;
  int extra_pieces = 0;  // listed pieces beyond the lines (a line longer than a piece)
};

}  // namespace

TEST(ConfigCheckE2E, FindingsGoToStandardErrorWithTheirCount) {
  const FindingCase cases[] = {
      {"complete system", "", [](const Scratch&) {}, {}},
      {"packet directory missing", "", [](const Scratch& s) { remove(s, "pkt"); },
       {"PKTPATH PKT\\: Verzeichnis fehlt"}},
      {"packet directory is a file", "",
       [](const Scratch& s) {
         remove(s, "pkt");
         s.write("pkt", "");
       },
       {"PKTPATH PKT\\: ist kein Verzeichnis"}},
      {"log directory missing", "", [](const Scratch& s) { remove(s, "logs"); },
       {"LOGFILE LOGS\\: Verzeichnis fehlt"}},
      {"temporary directory missing", "", [](const Scratch& s) { remove(s, "tmp"); },
       {"TEMPDIR TMP\\: Verzeichnis fehlt"}},
      {"temporary directory is a file", "",
       [](const Scratch& s) {
         remove(s, "tmp");
         s.write("tmp", "");
       },
       {"TEMPDIR TMP\\: ist kein Verzeichnis"}},
      // The task's directory below TEMPDIR as staging would refuse it.
      {"task directory is a link", "",
       [](const Scratch& s) {
         s.make_dir("elsewhere");
         std::filesystem::create_directory_symlink("../elsewhere", s.path("tmp/1"));
       },
       {"TEMPDIR TMP\\1: ist ein Link, wird nicht benutzt"}},
      {"task directory open to others", "",
       [](const Scratch& s) {
         s.make_dir("tmp/1");
         std::filesystem::permissions(s.path("tmp/1"), std::filesystem::perms::all);
       },
       {"TEMPDIR TMP\\1: ist f\x81r andere beschreibbar, wird nicht benutzt"}},
      {"hard-disk path index missing", "", [](const Scratch& s) { remove(s, "hd.pth"); },
       {"HDMAINPATHINDEX HD.PTH: Indexdatei fehlt (tolvik -H starten)"}},
      {"whole CD set missing", "",
       [](const Scratch& s) {
         for (const char* file : {"cd.idx", "cd.pth", "cd.dsc"}) remove(s, file);
       },
       {"Hinweis: kein CD-Index (CD.IDX fehlt), CD-Bereiche werden nicht durchsucht - tolvik -C "
        "starten oder die CD-Schl\x81ssel mit ; auskommentieren"}},
      {"one CD index file missing", "", [](const Scratch& s) { remove(s, "cd.dsc"); },
       {"CDMAINDESCINDEX CD.DSC: Indexdatei fehlt (tolvik -C starten)"}},
      {"long-name index missing", "HDLONGINDEX hd.lng\r\n", [](const Scratch&) {},
       {"HDLONGINDEX HD.LNG: Indexdatei fehlt (tolvik -H starten)"}},
      {"long-name index of the old version", "HDLONGINDEX hd.lng\r\n",
       [](const Scratch& s) {
         s.write("hd.lng", std::string("VKLN\x01\x00\x00\x00", 8) +
                               encode_long_entry(LongEntryKind::kMain, 1, "a.b.c"));
       },
       {"HDLONGINDEX HD.LNG: altes Format, wird nicht benutzt (tolvik -H neu starten)"}},
      // A name that a call would refuse only when it reads that far; the
      // sound CD index is not named.
      {"long-name index damaged inside", "HDLONGINDEX hd.lng\r\nCDLONGINDEX cd.lng\r\n",
       [](const Scratch& s) {
         s.write("hd.lng", make_long_name_index({{LongEntryKind::kMain, {1, "a.b.c"}},
                                                 {LongEntryKind::kMain, {2, "x/y.z.w"}}}));
         s.write("cd.lng", make_long_name_index({{LongEntryKind::kMain, {1, "a.b.c"}},
                                                 {LongEntryKind::kPath, {1, "CD\\"}}}));
       },
       {"HDLONGINDEX HD.LNG: beschaedigt, wird nicht benutzt (tolvik -H neu starten)"}},
      {"footer template missing", "", [](const Scratch& s) { remove(s, "fuss.txt"); },
       {"VNFOOTER FUSS.TXT: Datei fehlt"}},
      {"header template is a directory", "",
       [](const Scratch& s) {
         remove(s, "kopf.txt");
         s.make_dir("kopf.txt");
       },
       {"VNHEADER KOPF.TXT: Datei nicht lesbar"}},
      {"mail text missing and a sent text missing", "SENDMAIL neu\\info.txt\r\n",
       [](const Scratch& s) { remove(s, "texte"); },
       {"REQUESTMAIL TEXTE\\REGELN.TXT: Datei fehlt", "SENDMAIL NEU\\INFO.TXT: Datei fehlt"}},
      // A mail request's password is no part of its path; SENDDATEI files
      // must be there.
      {"mail request with a password and files sent to every caller",
       "REQUESTMAIL INFO texte\\regeln.txt !GEHEIM\r\nSENDDATEI 1 texte\\regeln.txt\r\n"
       "SENDDATEI neu\\liste.zip\r\n",
       [](const Scratch&) {},
       {"SENDDATEI NEU\\LISTE.ZIP: Datei fehlt"}},
      // Every MAGIC target: a file there, a pattern that matches one.
      {"magic targets",
       "MAGIC FILES texte\\regeln.txt !GEHEIM\r\nMAGIC GONE texte\\gone.txt\r\n"
       "MAGIC DIR texte\r\nMAGIC NEWS texte\\*.txt\r\nMAGIC NONE texte\\*.zip\r\n"
       "MAGIC NL #nl\\nodelist.*\r\nMAGIC NOBLANK\r\n",
       [](const Scratch&) {},
       {"MAGIC GONE TEXTE\\GONE.TXT: Datei fehlt",
        "MAGIC DIR TEXTE: ist ein Verzeichnis, keine Datei",
        "MAGIC NONE TEXTE\\*.ZIP: keine Datei passt zum Muster",
        "MAGIC NL #NL\\NODELIST.*: keine Datei passt zum Muster"}},
      // A text that mixes UTF-8 with code page 437 is read as code page
      // 437; code page 437 box lines alone are no UTF-8.
      {"UTF-8 mixed with code page 437",
       "BBSNAME Gr\xC3\xBC\xC3\x9F" "e\r\nSYSOP J\x81rgen\r\n",
       [](const Scratch& s) {
         s.write("kopf.txt", "Gr\x81\xE1" "e\r\n\xC9\xCD\xCD\xBB\r\nJ\xC3\xBCrgen\r\n");
         s.write("fuss.txt", "\xC9\xCD\xCD\xBB\r\n\xC8\xCD\xCD\xBC\r\nTsch\x81\xE1\r\n");
       },
       {"varnek.cfg: UTF-8 (Zeile 15, Pr\x81" "fe Zeile 14) und Codepage 437 (Zeile 16, "
        "Pr\x81" "fe Zeile 15) gemischt, Umlaute kommen verst\x81mmelt an",
        "VNHEADER KOPF.TXT: UTF-8 (Zeile 3) und Codepage 437 (Zeile 1) gemischt, Umlaute kommen "
        "verst\x81mmelt an"}},
      {"password file missing", "PASSWORDFILE pw.txt\r\n", [](const Scratch&) {},
       {"PASSWORDFILE PW.TXT: Datei fehlt"}},
      // The log's first line is written as LOGFILE is read.
      {"log coding key after the log", "LOGUTF8\r\n", [](const Scratch&) {},
       {"Zeile 15 (Pr\x81" "fe Zeile 14): LOGUTF8 steht nach LOGFILE, die erste Zeile des Logs "
        "bleibt Codepage 437 mit CR LF"}},
      // Line numbers as the file counts them (from 1), beside the number
      // the listing shows (from 0).
      {"lines no key takes", "pktpaht pkt\r\n\r\nFoo bar\r\nVNHEADR kopf.txt\r\n",
       [](const Scratch&) {},
       {"Zeile 15 (Pr\x81" "fe Zeile 14): PKTPAHT ist kein Schl\x81ssel - gemeint ist wohl PKTPATH",
        "Zeile 17 (Pr\x81" "fe Zeile 16): FOO ist kein Schl\x81ssel",
        "Zeile 18 (Pr\x81" "fe Zeile 17): VNHEADR ist kein Schl\x81ssel - gemeint ist wohl "
        "VNHEADER"}},
      // A line longer than the listing's piece is listed twice: the numbers
      // part there, and the file's line stays one.
      {"a line longer than a listed piece", "; " + std::string(1100, 'x') + "\r\nFoo\r\n",
       [](const Scratch&) {},
       {"Zeile 15 (Pr\x81" "fe Zeile 15): " + std::string(1100 - 1021, 'X') +
            " ist kein Schl\x81ssel",
        "Zeile 16 (Pr\x81" "fe Zeile 16): FOO ist kein Schl\x81ssel"},
       1},
      // Texts in UTF-8: each line with a character that code page 437 lacks
      // (the euro sign, a check mark); umlauts and code page 437 files pass.
      {"characters without a code page 437 form",
       "BBSNAME Gr\xC3\xBC\xC3\x9F" "e\r\nSYSOP Preis 5 \xE2\x82\xAC\r\n",
       [](const Scratch& s) {
         s.write("kopf.txt",
                 "Hallo J\xC3\xBCrgen\r\n5 \xE2\x82\xAC und \xE2\x82\xAC\r\n\xE2\x9C\x93\r\n");
         s.write("fuss.txt", "Gr\x81\xE1" "e \xEE\r\n");
         s.write("texte/regeln.txt", std::string(1500, 'x') + "\xE2\x9C\x93\r\n");
       },
       {"Zeile 16 (Pr\x81" "fe Zeile 15): Zeichen ohne Codepage-437-Form als \"?\" gelesen",
        "VNHEADER KOPF.TXT: Zeile 2: Zeichen ohne Codepage-437-Form als \"?\" gelesen",
        "VNHEADER KOPF.TXT: Zeile 3: Zeichen ohne Codepage-437-Form als \"?\" gelesen",
        "REQUESTMAIL TEXTE\\REGELN.TXT: Zeile 1: Zeichen ohne Codepage-437-Form als \"?\" "
        "gelesen"}},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch s(std::string("ConfigCheckE2E_") + c.name);
    write_system(s, c.extra_lines);
    c.spoil(s);
    ProgramResult r = s.varnek({"CFG"});
    EXPECT_EQ(r.exit_code, 0);
    int lines = kConfigLines + static_cast<int>(split_lines(c.extra_lines).size()) +
                c.extra_pieces;
    ASSERT_GE(r.out.size(), listing(lines).size());
    EXPECT_EQ(r.out.substr(r.out.size() - listing(lines).size()), listing(lines));
    std::string expected;
    for (const std::string& finding : c.findings) expected += finding + "\n";
    if (c.findings.size() == 1) expected += "1 Befund\n";
    if (c.findings.size() > 1) expected += std::to_string(c.findings.size()) + " Befunde\n";
    EXPECT_EQ(r.err, expected);
  }
}

TEST(ConfigCheckE2E, ConfigurationWithoutItsKeysNamesThem) {
  Scratch s;
  // The directory "." exists, so PKTPATH gives no finding. Keys such as LOGFILE and CDMAININDEX
  // are absent too, but are not expected among the findings.
  s.write("varnek.cfg", "PKTPATH .\r\n");
  ProgramResult r = s.varnek({"CFG"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "HDMAININDEX fehlt in varnek.cfg\nVNHEADER fehlt in varnek.cfg\n"
            "VNFOOTER fehlt in varnek.cfg\n3 Befunde\n");
}

TEST(ConfigCheckE2E, DirectoriesThatCannotTakeFilesAreNamed) {
  // Permission bits don't keep root from writing, so the finding could not appear.
  if (geteuid() == 0) GTEST_SKIP() << "every directory is writable for root";
  Scratch s;
  write_system(s, "");
  // Reading and entering stay allowed and only writing is taken away, so that the directory is not
  // reported as missing.
  std::filesystem::permissions(s.path("pkt"), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
  ProgramResult r = s.varnek({"CFG"});
  // Given back as soon as the run is over, so that entries in the directory can be removed again.
  std::filesystem::permissions(s.path("pkt"), std::filesystem::perms::owner_all);
  EXPECT_EQ(r.err, "PKTPATH PKT\\: Verzeichnis nicht beschreibbar\n1 Befund\n");
}

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody: the mailer's user in these tests

// Runs `varnek CFG` as the other user, the way a sysop checks as the
// mailer's user.
ProgramResult check_as_other_user(const Scratch& s) {
  return s.run("/usr/bin/setpriv",
               {"--reuid=" + std::to_string(kOtherUser), "--regid=" + std::to_string(kOtherUser),
                "--clear-groups", varnek_path(), "CFG"});
}

uid_t owner_of(const Scratch& s, const char* relative) {
  struct stat info;
  return ::lstat(s.path(relative).c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

void give(const Scratch& s, const char* relative, uid_t user) {
  ASSERT_EQ(::lchown(s.path(relative).c_str(), user, user), 0) << relative;
}

}  // namespace

TEST(ConfigCheckE2E, ALogThatIsNoFileIsAFinding) {
  Scratch s;
  write_system(s, "");
  s.make_dir("logs/VARNEK.LOG");
  ProgramResult r = s.varnek({"CFG"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "LOGFILE LOGS\\VARNEK.LOG: ist keine Datei\n1 Befund\n");
}

// Run as root, the log and the task's directory are made for the owner of
// the directory they are made in, so that the mailer's user can go on
// with them; checked as that user, what root made before is named.
TEST(ConfigCheckE2E, RootMakesTheLogAndTaskDirectoryForTheirDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives files to another user";
  if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  Scratch s;
  write_system(s, "");
  for (const char* dir : {"logs", "pkt", "tmp"}) give(s, dir, kOtherUser);

  ProgramResult as_root = s.varnek({"CFG"});
  EXPECT_EQ(as_root.err, "");
  EXPECT_EQ(owner_of(s, "logs/VARNEK.LOG"), kOtherUser);
  EXPECT_EQ(owner_of(s, "tmp/1"), kOtherUser);

  ProgramResult as_user = check_as_other_user(s);
  EXPECT_EQ(as_user.exit_code, 0) << as_user.out;
  EXPECT_EQ(as_user.err, "");
  EXPECT_EQ(split_lines(s.read("logs/VARNEK.LOG")).size(), 2u);  // both runs wrote

  // What root made before this rule, or by hand, stays root's and is named.
  give(s, "logs/VARNEK.LOG", 0);
  give(s, "tmp/1", 0);
  EXPECT_EQ(s.varnek({"CFG"}).err, "");
  EXPECT_EQ(owner_of(s, "logs/VARNEK.LOG"), 0u);
  as_user = check_as_other_user(s);
  EXPECT_EQ(as_user.err,
            "LOGFILE LOGS\\VARNEK.LOG: Datei nicht beschreibbar\n"
            "TEMPDIR TMP\\1: geh\x94rt einem anderen Benutzer, wird nicht benutzt\n2 Befunde\n");
}

// The magic folder's files are listed with their targets; each file that is
// no magic and each target that names nothing is a finding.
TEST(ConfigCheckE2E, MagicFolderIsListedAndChecked) {
  Scratch s;
  write_system(s, "ORDNERMAGIC magie\r\nMAGIC REGELN texte\\regeln.txt\r\n");
  s.write("magie/files", "!geheim\n# Liste\ntexte/regeln.txt\ntexte/*.txt\n");
  s.write("magie/news", "texte/*.zip\ntexte/gone.txt\ntexte\n");
  s.write("magie/leer", "# nichts\n\n");
  s.write("magie/regeln", "texte/regeln.txt\n");
  s.write("magie/gross", std::string(16385, 'x'));
  s.write("magie/.versteckt", "gone\n");
  std::filesystem::create_symlink("files", s.path("magie/link"));
  ASSERT_EQ(::mkfifo(s.path("magie/fifo").c_str(), 0644), 0);

  ProgramResult r = s.varnek({"CFG"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string magics =
      "\nOrdnermagic FILES -> texte/regeln.txt (mit Passwort)"
      "\nOrdnermagic FILES -> texte/*.txt (mit Passwort)"
      "\nOrdnermagic NEWS -> texte/*.zip\nOrdnermagic NEWS -> texte/gone.txt"
      "\nOrdnermagic NEWS -> texte\nOrdnermagic REGELN -> texte/regeln.txt";
  EXPECT_NE(r.out.find("fe Zeile 15" + magics + "\n\nScheinbar alles ok...\n"), std::string::npos)
      << r.out;
  const char* not_a_file = ": ist keine Datei (ein Link wird nicht verfolgt), wird nicht benutzt";
  EXPECT_EQ(r.err, std::string("ORDNERMAGIC MAGIE\\fifo") + not_a_file +
                       "\nORDNERMAGIC MAGIE\\gross: gr\x94\xE1" "er als 16384 Bytes, wird nicht "
                       "benutzt\nORDNERMAGIC MAGIE\\leer: nennt keine Datei\n"
                       "ORDNERMAGIC MAGIE\\link" + not_a_file +
                       "\nORDNERMAGIC MAGIE\\news texte/*.zip: keine Datei passt zum Muster\n"
                       "ORDNERMAGIC MAGIE\\news texte/gone.txt: Datei fehlt\n"
                       "ORDNERMAGIC MAGIE\\news texte: ist ein Verzeichnis, keine Datei\n"
                       "ORDNERMAGIC MAGIE\\regeln: REGELN ist auch ein MAGIC-Eintrag, der gilt\n"
                       "8 Befunde\n");

  // A folder that is not there.
  remove(s, "magie");
  EXPECT_EQ(s.varnek({"CFG"}).err, "ORDNERMAGIC MAGIE: Verzeichnis fehlt\n1 Befund\n");
}
