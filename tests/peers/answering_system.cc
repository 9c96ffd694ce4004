// The operator's side of the peer tests: file areas, index, templates, varnek.cfg.
#include "answering_system.h"

#include <filesystem>

#include "peer_support.h"

namespace {

// Builds on disk what a varnek run needs to answer a request. set_up_answering_system writes the
// table of files, sets the times of the two nodelists, writes varnek.cfg and runs tolvik last,
// since the indexes are made from the lists and the tolvik.cfg written before. Both configurations
// name the same six index files, so those names must change together.
constexpr int kToolLimitSeconds = 30;
// The two times lie 604800 seconds apart, seven days like the gap from 350 to 357.
constexpr long long kOlderNodelist = 1734307200;  // 16.12.2024
constexpr long long kNewerNodelist = 1734912000;  // 23.12.2024

struct SystemFile {
  const char* path;
  std::string bytes;
};

// Sizes and descriptions here come back in the report rows the tests expect: 1500 and 2500 bytes
// give "2 Dateien, 4 kB", and NODELIST.357 is 20 bytes with its line end. In fuss.txt the literal
// is split after \xE1, or the following e would be read as another hex digit.
std::vector<SystemFile> system_files() {
  return {
      // The names on disk differ in case from the list on purpose.
      {"files/util/foo.zip", std::string(1500, 'f')},
      {"files/util/BAR.ZIP", std::string(2500, 'b')},
      {"files/util/Baz.Lzh", std::string(700, 'z')},
      {"files/util/FILES.BBS",
       "FOO.ZIP     Ein Werkzeug f\x81r alles\r\n"
       "BAR.ZIP     Noch ein Werkzeug\r\n"
       "BAZ.LZH     Ein Archiv\r\n"},
      {"cd/util/CDTOOL.ZIP", std::string(900, 'c')},
      {"cd/util/FILES.BBS", "CDTOOL.ZIP  Ein Werkzeug von der CD\r\n"},
      {"nodelist/NODELIST.350", "; Nodelist Tag 350\r\n"},
      {"nodelist/NODELIST.357", "; Nodelist Tag 357\r\n"},
      {"texte/regeln.txt", kRulesText},
      {"texte/info.txt", kInfoText},
      {"kopf.txt", "Hallo @YOURNAME,\r\n\r\nhier antwortet @BBSNAME, @MYAKA, Task @TASK.\r\n\r\n"},
      {"fuss.txt", "\r\nGesendet: @ESFILES Dateien, @ESKILOB kB.\r\nViele Gr\x81\xE1""e, @SYSOP\r\n"},
      {"fehlt.txt", "Leider war nicht alles da.\r\n"},
      {"twit.txt", "Hallo @YOURNAME,\r\ndu bekommst hier keine Dateien.\r\n"},
      {"tolvik.cfg",
       "HDMAININDEX hd.idx\r\nHDMAINDESCINDEX hd.dsc\r\nHDMAINPATHINDEX hd.pth\r\n"
       "CDMAININDEX cd.idx\r\nCDMAINDESCINDEX cd.dsc\r\nCDMAINPATHINDEX cd.pth\r\n"
       "HD A files\\util files\\util\\FILES.BBS\r\n"
       "CD A cd\\util cd\\util\\FILES.BBS\r\n"},
  };
}

}  // namespace

std::string common_varnek_config() {
  // The last line ends with CR LF, so extra_config can be appended directly.
  return std::string(
             "LOGFILE varnek@TASK.log\r\n"
             "PKTPATH pkt\r\n"
             "TEMPDIR tmp\r\n"
             "SYSOP ") +
         kOurSysop +
         "\r\n"
         "BBSNAME Testbox\r\n"
         "PASSWORDFILE NEIN\r\n"
         "MAILER BINKD\r\n"
         "VNHEADER kopf.txt\r\n"
         "VNFOOTER fuss.txt\r\n"
         "VNNOTFOUND fehlt.txt\r\n"
         "TWITTEMPLATE twit.txt\r\n"
         "TEXTFILENOTFOUND nicht vorhanden\r\n"
         "HDMAININDEX hd.idx\r\nHDMAINDESCINDEX hd.dsc\r\nHDMAINPATHINDEX hd.pth\r\n"
         "CDMAININDEX cd.idx\r\nCDMAINDESCINDEX cd.dsc\r\nCDMAINPATHINDEX cd.pth\r\n"
         "MAGIC NODELIST #nodelist\\NODELIST.*\r\n"
         "REQUESTMAIL REGELN texte\\regeln.txt\r\n";
}

std::string set_up_answering_system(const std::string& dir, const std::string& extra_config) {
  for (const SystemFile& file : system_files()) write_file(dir + "/" + file.path, file.bytes);
  // Explicit times decide which nodelist is newest; files written one right after the other could
  // otherwise carry nearly the same time.
  set_mtime(dir + "/nodelist/NODELIST.350", kOlderNodelist);
  set_mtime(dir + "/nodelist/NODELIST.357", kNewerNodelist);
  write_file(dir + "/varnek.cfg", common_varnek_config() + extra_config);
  std::error_code ec;
  // No file of the table lies in pkt or tmp, so PKTPATH and TEMPDIR need their directories made
  // here.
  std::filesystem::create_directories(dir + "/pkt", ec);
  std::filesystem::create_directories(dir + "/tmp", ec);

  for (const char* mode : {"-H", "-C"}) {
    // tolvik runs inside dir because the paths in tolvik.cfg are relative. The first mode that
    // fails ends the setup and its output becomes the returned text.
    BoundedResult built = run_bounded(dir, {TOLVIK_BIN, mode}, kToolLimitSeconds);
    if (built.exit_code != 0) return std::string("tolvik ") + mode + " failed:\n" + built.output;
  }
  return "";
}
