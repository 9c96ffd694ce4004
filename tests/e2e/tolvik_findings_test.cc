// End-to-end runs of tolvik that leave areas and list lines out: the
// findings on the error output and in the system log, the console as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/index_records.h"
#include "harness.h"
#include "log_socket.h"

namespace {

// The message texts of the ident's lines that have arrived so far.
std::vector<std::string> messages_of(syslog_capture::LogSocket& log, const std::string& ident) {
  std::vector<std::string> messages;
  for (const std::string& line : log.take()) {
    messages.push_back(syslog_capture::message_of(line, ident));
  }
  return messages;
}

std::string banner() {
  std::string title = std::string(" Tolvik V0.99g") + VARNEK_TARGET_TAG;
  title.resize(79, ' ');
  return "\x1b[2J\x1b[44m" + title + "\x1b[40m\n" + std::string(79, '\xC4') + "\n";
}

const std::string kHdKeys =
    "HDMAININDEX idx\\main.idx\r\n"
    "HDMAINPATHINDEX idx\\path.idx\r\n"
    "HDMAINDESCINDEX idx\\desc.idx\r\n";

// The entries of the set as "NAME|path_no|DESCRIPTION".
std::vector<std::string> entries_of(const Scratch& s) {
  std::string main = s.read("idx/MAIN.IDX");
  std::string desc = s.read("idx/DESC.IDX");
  std::vector<std::string> entries;
  for (std::size_t at = 0; at + kMainRecordSize <= main.size(); at += kMainRecordSize) {
    MainIndexRecord m = decode_main_record(main.data() + at);
    std::size_t d = static_cast<std::size_t>(m.desc_no - 1) * kDescRecordSize;
    std::string text = d + kDescRecordSize <= desc.size()
                           ? decode_desc_record(desc.data() + d).text
                           : std::string("?");
    entries.push_back(m.name + "|" + std::to_string(m.path_no) + "|" + text);
  }
  return entries;
}

// Every kind of lost area and lost line in one build.
TEST(TolvikFindingsE2E, EveryLostAreaAndLineIsNamedOnceEach) {
  Scratch s;
  s.make_dir("idx");
  s.make_dir("files/a");
  s.write("tolvik.cfg", kHdKeys +
                            "HD A files\\a files\\a\\files.bbs\r\n"
                            "HD A files\\a files\\a\\gone.bbs\r\n"
                            "  HD K files\\wrong files\\a\\other.bbs ! Pw  \r\n"
                            "HD A files\\a\r\n");
  s.write("files/a/files.bbs",
          "GOOD.ZIP     Gut\r\n"
          "  \r\n"
          "BARE.ZIP\r\n"
          "TAB.ZIP\tEin Text\r\n"
          "VERYLONGNAME.ZIP Lang\r\n"
          "\\SUB\\ABCDEFGHIJKLMN Lang\r\n");
  s.write("files/a/other.bbs", "OTHER.ZIP    Anders\r\n");
  syslog_capture::LogSocket log;
  ASSERT_TRUE(log.ready());
  ProgramResult r = syslog_capture::run_logged(s, tolvik_path(), {"-H"}, log.path());

  // The console and the exit code are those of a build without findings.
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, banner() + "FILES\\A\\FILES.BBS\n" + "FILES\\A\\GONE.BBS ???????\n" +
                       "FILES\\A\\OTHER.BBS\n");
  const std::vector<std::string> findings = {
      "FILES\\A\\FILES.BBS Zeile 3: kein Leerzeichen nach dem Namen, nicht indiziert: BARE.ZIP",
      "FILES\\A\\FILES.BBS Zeile 4: Tabulator im Namen: TAB.ZIP\tEin Text",
      "FILES\\A\\FILES.BBS Zeile 5: Name gekuerzt: VERYLONGNAME.ZIP Lang",
      "FILES\\A\\FILES.BBS Zeile 6: Name gekuerzt: \\SUB\\ABCDEFGHIJKLMN Lang",
      "tolvik.cfg Zeile 5: Listendatei fehlt: HD A files\\a files\\a\\gone.bbs",
      "tolvik.cfg Zeile 6: Verzeichnis fehlt: HD K files\\wrong files\\a\\other.bbs ! Pw",
      "tolvik.cfg Zeile 7: keine Listendatei genannt: HD A files\\a",
  };
  std::string err;
  for (const std::string& f : findings) err += f + "\n";
  err += "Bereiche: 4, Dateien indiziert: 5, Befunde: 7\n";
  EXPECT_EQ(r.err, err);

  // The system log has each finding as one line, the tab shown as a blank.
  std::vector<std::string> logged = findings;
  logged[1] = "FILES\\A\\FILES.BBS Zeile 4: Tabulator im Namen: TAB.ZIP Ein Text";
  EXPECT_EQ(messages_of(log, "tolvik"), logged);

  // The lines are indexed as before the findings were reported.
  EXPECT_EQ(entries_of(s),
            (std::vector<std::string>{"GOOD.ZIP|1| Gut", "TAB.ZIP\tEIN|1|Text",
                                      "VERYLONGNAME|1|.ZIP Lang", "ABCDEFGHIJKLM|2|Lang",
                                      "OTHER.ZIP|4| Anders"}));
}

// An area with many bad lines gives its first lines and then their count;
// the next area has its own share.
TEST(TolvikFindingsE2E, TheLinesOfOneAreaAreCappedThenCounted) {
  Scratch s;
  s.make_dir("idx");
  s.make_dir("a");
  s.write("tolvik.cfg", kHdKeys + "HD A a a\\many.bbs\r\nHD A a a\\few.bbs\r\n");
  std::string many;
  for (int i = 1; i <= 9; ++i) many += "BARE" + std::to_string(i) + ".ZIP\r\n";
  s.write("a/many.bbs", many);
  s.write("a/few.bbs", "X.ZIP\r\nGOOD.ZIP     Gut\r\n");
  syslog_capture::LogSocket log;
  ASSERT_TRUE(log.ready());
  ProgramResult r = syslog_capture::run_logged(s, tolvik_path(), {"-H"}, log.path());
  EXPECT_EQ(r.exit_code, 0);

  std::vector<std::string> lines;
  for (int i = 1; i <= 5; ++i) {
    lines.push_back("A\\MANY.BBS Zeile " + std::to_string(i) +
                    ": kein Leerzeichen nach dem Namen, nicht indiziert: BARE" +
                    std::to_string(i) + ".ZIP");
  }
  lines.push_back("tolvik.cfg Zeile 4: 4 weitere Befunde in diesem Bereich");
  lines.push_back("A\\FEW.BBS Zeile 1: kein Leerzeichen nach dem Namen, nicht indiziert: X.ZIP");
  std::string err;
  for (const std::string& l : lines) err += l + "\n";
  err += "Bereiche: 2, Dateien indiziert: 1, Befunde: 10\n";
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(messages_of(log, "tolvik"), lines);
}

// UNIXLISTS reads a tab as the end of the name and a name alone as an
// entry; without it the same list gives the set it always gave, byte for
// byte, and the lines are findings.
TEST(TolvikFindingsE2E, UnixListsKey) {
  const std::string list =
      "A.ZIP\tErstes\n"
      "b.tar.gz\t\tZweites mit Tab\n"
      "README\n"
      "\\SUB\\C.ZIP\tDrittes\n"
      "D.ZIP        Mit Blank\n";
  struct Case {
    const char* what;
    std::string key;
    std::vector<std::string> entries;
    int findings;
  } cases[] = {
      {"without the key", "",
       {"B.TAR.GZ\t\tZW|1|eites mit Tab", "D.ZIP|1| Mit Blank"}, 4},
      {"with the key", "unixlists\r\n",
       {"A.ZIP|1|Erstes", "B.TAR.GZ|1|Zweites mit Tab", "README|1|", "C.ZIP|2|Drittes",
        "D.ZIP|1| Mit Blank"},
       0},
  };
  std::string plain_main;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s(std::string("TolvikFindingsE2E.UnixListsKey ") + c.what);
    s.make_dir("idx");
    s.make_dir("a");
    s.write("tolvik.cfg", kHdKeys + c.key + "HD A a a\\files.bbs\r\n");
    s.write("a/files.bbs", list);
    ProgramResult r = s.tolvik({"-H"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, banner() + "A\\FILES.BBS\n");
    EXPECT_EQ(entries_of(s), c.entries);
    EXPECT_TRUE(r.err.ends_with("Befunde: " + std::to_string(c.findings) + "\n")) << r.err;
  }
}

}  // namespace
