// End-to-end tests of `varnek CFG`: findings on standard error, the listing unchanged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/long_name_index.h"
#include "harness.h"

namespace {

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
constexpr int kConfigLines = 14;

// A system that has everything its configuration names.
void write_system(const Scratch& s, const std::string& extra_lines) {
  s.write("varnek.cfg", kConfig + extra_lines);
  for (const char* dir : {"logs", "pkt", "tmp"}) s.make_dir(dir);
  for (const char* file : {"hd.idx", "hd.pth", "hd.dsc", "cd.idx", "cd.pth", "cd.dsc",
                           "kopf.txt", "fuss.txt", "texte/regeln.txt"}) {
    s.write(file, "x");
  }
}

// The listing on standard output after the banner, as it always was.
std::string listing(int lines) {
  std::string out = "\n\nTeste varnek.cfg mit Task 1\n\n";
  for (int i = 0; i < lines; ++i) out += "\nPr\x81" "fe Zeile " + std::to_string(i);
  return out + "\n\nScheinbar alles ok...\n";
}

void remove(const Scratch& s, const char* relative) {
  std::filesystem::remove_all(s.path(relative));
}

struct FindingCase {
  const char* name;
  std::string extra_lines;          // after the common configuration
  void (*spoil)(const Scratch& s);  // what is taken from the system
  std::vector<std::string> findings;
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
      {"hard-disk path index missing", "", [](const Scratch& s) { remove(s, "hd.pth"); },
       {"HDMAINPATHINDEX HD.PTH: Indexdatei fehlt"}},
      {"whole CD set missing", "",
       [](const Scratch& s) {
         for (const char* file : {"cd.idx", "cd.pth", "cd.dsc"}) remove(s, file);
       },
       {"Hinweis: kein CD-Index (CD.IDX fehlt), CD-Bereiche werden nicht durchsucht"}},
      {"one CD index file missing", "", [](const Scratch& s) { remove(s, "cd.dsc"); },
       {"CDMAINDESCINDEX CD.DSC: Indexdatei fehlt"}},
      {"long-name index missing", "HDLONGINDEX hd.lng\r\n", [](const Scratch&) {},
       {"HDLONGINDEX HD.LNG: Indexdatei fehlt"}},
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
      {"password file missing", "PASSWORDFILE pw.txt\r\n", [](const Scratch&) {},
       {"PASSWORDFILE PW.TXT: Datei fehlt"}},
      // Line numbers as the listing shows them, which counts from 0.
      {"lines no key takes", "pktpaht pkt\r\n\r\nFoo bar\r\nVNHEADR kopf.txt\r\n",
       [](const Scratch&) {},
       {"Zeile 14: PKTPAHT ist kein Schl\x81ssel - gemeint ist wohl PKTPATH",
        "Zeile 16: FOO ist kein Schl\x81ssel",
        "Zeile 17: VNHEADR ist kein Schl\x81ssel - gemeint ist wohl VNHEADER"}},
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
       {"Zeile 15: Zeichen ohne Codepage-437-Form als \"?\" gelesen",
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
    int lines = kConfigLines + static_cast<int>(split_lines(c.extra_lines).size());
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
  s.write("varnek.cfg", "PKTPATH .\r\n");
  ProgramResult r = s.varnek({"CFG"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "HDMAININDEX fehlt in varnek.cfg\nVNHEADER fehlt in varnek.cfg\n"
            "VNFOOTER fehlt in varnek.cfg\n3 Befunde\n");
}

TEST(ConfigCheckE2E, DirectoriesThatCannotTakeFilesAreNamed) {
  if (geteuid() == 0) GTEST_SKIP() << "every directory is writable for root";
  Scratch s;
  write_system(s, "");
  std::filesystem::permissions(s.path("pkt"), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::owner_exec);
  ProgramResult r = s.varnek({"CFG"});
  std::filesystem::permissions(s.path("pkt"), std::filesystem::perms::owner_all);
  EXPECT_EQ(r.err, "PKTPATH PKT\\: Verzeichnis nicht beschreibbar\n1 Befund\n");
}
