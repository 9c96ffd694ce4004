// Tests of the report texts, the response list writer and the reply message.
#include "varnek/requests/report.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "varnek/records/macro_table.h"
#include "varnek/reply/reply_message.h"
#include "varnek/requests/response_list.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// These are the pieces of the rules under the table heads. With two blanks between columns both
// tables come to 77: 12 + 2 + 8 + 2 + 53 for sent files and 12 + 2 + 63 for refused ones.
const std::string kRule12(12, '\xC4');
const std::string kRule8(8, '\xC4');
const std::string kRule53(53, '\xC4');
const std::string kRule63(63, '\xC4');

// A fresh directory per test with a run whose reply packet, response list
// and log lie in it.
class ReportFilesTest : public ::testing::Test {
 protected:
  // The packet starts out holding "HEAD", so a test can tell appended text from a packet that was
  // rewritten or left alone. The footer and not-found files are only named here; a test that needs
  // one writes it.
  ReportFilesTest() : dir(scratch.dir()) {
    run.packet.reply_packet_path = path("reply.pkt");
    run.session.responselist = path("resp.lst");
    run.settings.vnfooter = path("footer.txt");
    run.settings.vnnotfound = path("notfound.txt");
    write("reply.pkt", "HEAD");
    open_log(run, path("varnek.log"));
  }
  std::string path(const std::string& name) const { return scratch.path(name); }
  void write(const std::string& name, const std::string& bytes) const {
    scratch.write(name, bytes);
  }
  std::string read(const std::string& name) const { return scratch.read(name); }
  // Closes the log before reading it, so call it once, after the last step that may log something.
  std::string log() {
    close_log(run);
    return read("varnek.log");
  }

  // Must stay declared before dir: members are initialised in the order of their declaration, and
  // dir is taken from scratch.
  ScratchDir scratch;
  fs::path dir;
  ::Run run;
};

}  // namespace

// A description of more than 53 characters is broken after the last blank among its first 54, and
// the blank stays at the end of the row. In "word " plus 50 letters plus " tail" the last such
// blank is the fifth character, so "word " stands alone; the remaining 55 characters are too long
// again and break after their 51st. Without a blank the row takes 54 characters.
TEST(ReportTest, SentFileRowsBreakLongDescriptions) {
  // Continuation rows start under the description: 12 for the name, 2 blanks, 8 for the size and 2
  // more blanks.
  const std::string blanks24(24, ' ');
  const std::string a53(53, 'a');
  struct Case {
    const char* what;
    std::string description;
    int64_t size;
    std::string rows;
  } cases[] = {
      {"short, kept as read", " Text  ", 5, "FOO.ZIP              5   Text  \n"},
      {"empty file", "", 0, "FOO.ZIP              0  \n"},
      {"a million bytes", "x", 1000000, "FOO.ZIP        1000000  x\n"},
      {"exactly 53", a53, 1, "FOO.ZIP              1  " + a53 + "\n"},
      {"54th is a blank", a53 + " rest", 1,
       "FOO.ZIP              1  " + a53 + " \n" + blanks24 + "rest\n"},
      {"broken at the last blank", "word " + std::string(50, 'b') + " tail", 1,
       "FOO.ZIP              1  word \n" + blanks24 + std::string(50, 'b') + " \n" +
           blanks24 + "tail\n"},
      {"no blank: after 54", std::string(60, 'c'), 1,
       "FOO.ZIP              1  " + std::string(54, 'c') + "\n" + blanks24 + "cccccc\n"},
      {"rest trimmed, empty rest dropped", a53 + " \t  ", 1,
       "FOO.ZIP              1  " + a53 + " \n"},
      {"four lines", std::string(30, 'd') + " " + std::string(30, 'e') + " " +
                          std::string(30, 'f') + " " + std::string(30, 'g'),
       1,
       "FOO.ZIP              1  " + std::string(30, 'd') + " \n" + blanks24 +
           std::string(30, 'e') + " \n" + blanks24 + std::string(30, 'f') + " \n" +
           blanks24 + std::string(30, 'g') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sent_file_rows("FOO.ZIP", c.size, c.description), c.rows);
  }
  // A name longer than 12 characters is not cut. Its 14 characters push the size and the
  // description two columns to the right.
  EXPECT_EQ(sent_file_rows("LONGNAME12.ZIP", 7, "d"), "LONGNAME12.ZIP         7  d\n");
}

// The mark before the path depends on both the mailer kind and the origin of the file. Only binkd
// has its own mark for files made for the call; for files to send, Xenia and binkd share "+" and
// the other two write the bare path.
TEST(ReportTest, ResponseLinesForEveryMailerKind) {
  struct Case {
    MailerKind mailer;
    std::string to_send, made_for_call;
  } cases[] = {
      {MailerKind::kPlain, "/f/A.ZIP\n", "^/f/A.ZIP\n"},
      {MailerKind::kBinkley, "/f/A.ZIP\n", "^/f/A.ZIP\n"},
      {MailerKind::kXenia, "+/f/A.ZIP\n", "^/f/A.ZIP\n"},
      {MailerKind::kBinkd, "+/f/A.ZIP\n", "=/f/A.ZIP\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mailer));
    ::Run run;
    run.settings.mailer = c.mailer;
    EXPECT_EQ(response_line(run, "/f/A.ZIP", ListedFile::kToSend), c.to_send);
    EXPECT_EQ(response_line(run, "/f/A.ZIP", ListedFile::kMadeForCall),
              c.made_for_call);
  }
}

// binkd ends a line's path at its first white space; the other kinds read
// the line whole.
TEST(ReportTest, WhiteSpaceInAPathOnlyBinkdCuts) {
  ::Run run;
  // The white space stands in a file name, in a directory and as tab, carriage return and vertical
  // tab, because each of them would end the path for binkd.
  for (const char* path : {"/f/my file.lha", "/my dir/A.ZIP", "/f/a\tb", "/f/a\rb", "/f/a\vb"}) {
    SCOPED_TRACE(path);
    run.settings.mailer = MailerKind::kBinkd;
    EXPECT_FALSE(mailer_reads_whole(run, path));
    for (MailerKind other : {MailerKind::kPlain, MailerKind::kBinkley, MailerKind::kXenia}) {
      run.settings.mailer = other;
      EXPECT_TRUE(mailer_reads_whole(run, path));
    }
  }
  run.settings.mailer = MailerKind::kBinkd;
  EXPECT_TRUE(mailer_reads_whole(run, "/f/A.ZIP"));
  // Each white space character becomes one underscore, without merging: the blank, "\r" and "\n"
  // before ".lha" give three. The name keeps its length.
  EXPECT_EQ(name_for_mailer(" my\tfile \r\n.lha"), "_my_file___.lha");
  EXPECT_EQ(name_for_mailer("A.ZIP"), "A.ZIP");
}

// A line is shown up to its first password, and the blank before the "!" goes too, so "A.ZIP !X
// !Y" leaves "A.ZIP". An empty request line still gets its arrow. Each line brings its line break
// in front, so the text ends without one; the table head that follows starts with its own.
TEST(ReportTest, RequestEchoShowsLinesWithoutPasswords) {
  EXPECT_EQ(request_echo_text(Settings{}, {}), "\xFE Dein Requestauftrag:\n");
  EXPECT_EQ(request_echo_text(Settings{}, {"FILES", "ALLFILES !GEHEIM", "", "A.ZIP !X !Y"}),
            "\xFE Dein Requestauftrag:\n"
            "\n  -->  FILES\n  -->  ALLFILES\n  -->  \n  -->  A.ZIP");
}

TEST(ReportTest, SentTableHeadHasItsRuleOf77Columns) {
  std::string head = sent_table_head_text(Settings{});
  EXPECT_EQ(head, "\n\n\xFE wurde wie folgt ausgefuehrt:\n\n"
                  "File-Name     Groesse   File-Info\n" +
                      kRule12 + "  " + kRule8 + "  " + kRule53 + "\n");
  std::vector<std::string> lines;
  std::istringstream in(head);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two empty lines, the sentence, another empty line, the column words and the rule make six, so
  // the words are at index 4 and the rule at index 5.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[5].size(), 77u);
  // The first double blank of the rule is at offset 12, so the size column starts at offset 14,
  // and the word above it has to start there as well.
  EXPECT_EQ(lines[4].find("Groesse"), lines[5].find("  ") + 2);  // column 15
}

// The column words keep the columns of the rows below them; a word that
// fills its column is followed by one blank.
TEST(ReportTest, OwnColumnWordsKeepTheirColumns) {
  // The name word is padded to 14 characters and the size word to 10. "Thirteen char" plus one
  // blank just fits, while "Ten chars!" already fills its ten, so the added blank moves "Info" one
  // column to the right. Empty words leave 24 blanks, which keeps "Info" over the descriptions.
  struct Case {
    const char* name;
    const char* size;
    std::string sent_columns;
    std::string refused_columns;
  } cases[] = {
      {"Name", "Size", "Name          Size      Info\n", "Name          Why\n"},
      {"Name of the file", "Size in bytes", "Name of the file Size in bytes Info\n",
       "Name of the file Why\n"},
      {"Thirteen char", "Ten chars!", "Thirteen char Ten chars! Info\n", "Thirteen char Why\n"},
      {"", "", "                        Info\n", "              Why\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other tests pass default Settings and get the German texts. Here the words are replaced,
    // which shows that the "\xFE" mark, the arrows and the rules do not come from the settings.
    Settings texts;
    texts.textcolname = c.name;
    texts.textcolsize = c.size;
    texts.textcolinfo = "Info";
    texts.textcolreason = "Why";
    texts.textsenthead = "Sent:";
    texts.textrefusedhead = "Not sent:";
    texts.textechohead = "Asked:";
    EXPECT_EQ(request_echo_text(texts, {"A.ZIP"}), "\xFE Asked:\n\n  -->  A.ZIP");
    EXPECT_EQ(sent_table_head_text(texts), "\n\n\xFE Sent:\n\n" + c.sent_columns + kRule12 +
                                               "  " + kRule8 + "  " + kRule53 + "\n");
    std::string refused = refusal_section_text(texts, {"A.ZIP         x\n"}, {});
    EXPECT_EQ(refused, "\n\n\xFE Not sent:\n\n" + c.refused_columns + kRule12 + "  " +
                           std::string(63, '\xC4') + "\nA.ZIP         x\n");
  }
}

// With neither refusals nor special failures the section is empty, without even a head. Rows are
// taken over exactly as given, so a long name that runs into its reason stays that way.
TEST(ReportTest, RefusalSectionListsRefusalsBeforeSpecialFailures) {
  const std::string head =
      "\n\n\xFE Der Request folgender Files konnte nicht durchgefuehrt werden:"
      "\n\nFile-Name     Grund\n" +
      kRule12 + "  " + kRule63 + "\n";
  EXPECT_EQ((kRule12 + "  " + kRule63).size(), 77u);
  struct Case {
    std::vector<std::string> refusals, specials;
    std::string text;
  } cases[] = {
      {{}, {}, ""},
      {{"A.ZIP         nicht gefunden\n", "LONGNAME12345.ZIPnicht gefunden\n"},
       {},
       head + "A.ZIP         nicht gefunden\nLONGNAME12345.ZIPnicht gefunden\n"},
      {{},
       {"FILES         MagicFile z.Zt. nicht vorhanden\n"},
       head + "FILES         MagicFile z.Zt. nicht vorhanden\n"},
      {{"A.ZIP         Limit\n"},
       {"FILES         Passwort\n"},
       head + "A.ZIP         Limit\nFILES         Passwort\n"},
  };
  for (const Case& c : cases) {
    // Gives each case its own number: 0, 20, 1 and 11.
    SCOPED_TRACE(c.refusals.size() * 10 + c.specials.size());
    EXPECT_EQ(refusal_section_text(Settings{}, c.refusals, c.specials), c.text);
  }
}

// Shows the three ways a path reaches the list: the reply packet, put first by
// create_response_list; an existing file, written with the spelling it has on disk; and a name
// without a directory, completed with the current one even though no such file was made.
TEST_F(ReportFilesTest, ResponseListNamesResolvedAbsolutePaths) {
  fs::create_directories(dir / "Files");
  write("Files/Readme.Txt", "x");
  write("resp.lst", "OLD\r\n");
  create_response_list(run);  // empties the list first
  // The wrong case and the backslash are deliberate: both must be resolved to Files/Readme.Txt, or
  // the line would name a path that does not exist on a case-sensitive file system.
  std::string upper_text = path("FILES") + "\\README.TXT";
  EXPECT_TRUE(append_response_line(run, upper_text, ListedFile::kToSend));
  EXPECT_TRUE(append_response_line(run, "NEW.PKT", ListedFile::kMadeForCall));
  std::string here = fs::current_path().string();
  EXPECT_EQ(read("resp.lst"), "^" + path("reply.pkt") + "\r\n" +
                                  path("Files/Readme.Txt") + "\r\n" + "^" +
                                  here + "/NEW.PKT\r\n");
  EXPECT_EQ(log(), "");
}

// A list that cannot be opened does not end the run: the failure is logged with the path, and
// appending reports it by returning false.
TEST_F(ReportFilesTest, ResponseListThatCannotBeOpenedIsLogged) {
  run.session.responselist = path("missing/resp.lst");
  create_response_list(run);
  EXPECT_FALSE(append_response_line(run, "A.ZIP", ListedFile::kToSend));
  std::string text = log();
  EXPECT_NE(text.find(" - (Can't open Responselist) " + path("missing/resp.lst") +
                      "\r\n"),
            std::string::npos)
      << text;
}

// Text mode turns "\n" into "\r\n" and leaves a lone "\r" as it is. A packet that cannot be opened
// only gives false here; ending the run over it is left to the caller, as write_footer does.
TEST_F(ReportFilesTest, AppendToReplyWritesTextMode) {
  EXPECT_TRUE(append_to_reply(run, "a\nb\r"));
  EXPECT_EQ(read("reply.pkt"), "HEADa\r\nb\r");
  run.packet.reply_packet_path = path("missing/reply.pkt");
  EXPECT_FALSE(append_to_reply(run, "x"));
}

TEST_F(ReportFilesTest, NotFoundTextIsExpandedOrReportedButNeverFatal) {
  set_macro_value(run.macros, kNoFiles, "2");
  // The two blanks after the macro do not reach the packet, and the last line, written without a
  // line break, gets none.
  write("notfound.txt", "Fehlend: @NOFILES  \nEnde");
  write_not_found_text(run);
  EXPECT_EQ(read("reply.pkt"), "HEADFehlend: 2\r\nEnde");

  write("reply.pkt", "HEAD");
  // From here on there is no text to add, first because the file is missing and then because no
  // file is named. Only the first of these is an error worth logging.
  fs::remove(path("notfound.txt"));
  write_not_found_text(run);
  run.settings.vnnotfound.clear();
  write_not_found_text(run);  // no key: nothing, no error
  EXPECT_EQ(read("reply.pkt"), "HEAD");
  std::string text = log();
  // The first and the last occurrence are the same, so the error was logged no more than once; the
  // next check makes sure that it was logged at all.
  EXPECT_EQ(text.find("Datei-Fehler-Nr: 13"), text.rfind("Datei-Fehler-Nr: 13"));
  EXPECT_NE(text.find(" - Datei-Fehler-Nr: 13\r\n"), std::string::npos) << text;
}

TEST_F(ReportFilesTest, FooterEndsTheMessageAndThePacket) {
  set_macro_value(run.macros, kEsFiles, "3");
  write("footer.txt", "Files: @ESFILES\nGruss\n");
  write_footer(run);
  // An empty line separates the footer from the tearline. The doubled "\r" is what text mode makes
  // of a tearline that already ends in "\r\n". The three zero bytes close the packet, so nothing
  // may be appended after the footer.
  EXPECT_EQ(read("reply.pkt"),
            std::string("HEADFiles: 3\r\nGruss\r\n\r\n--- Varnek/2 V1.02b") +
                VARNEK_TARGET_TAG + "\r\r\n" + std::string(3, '\0'));
}

TEST_F(ReportFilesTest, MissingFooterEndsTheRunWithoutTearline) {
  // EXPECT_EXIT runs the call in a child process, so this process carries on; what the child did
  // to the packet and the log is checked through the files on disk. The empty pattern accepts any
  // error output.
  EXPECT_EXIT(write_footer(run), ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  // The footer text is fetched before anything is appended, so a failure leaves the packet as it
  // was.
  EXPECT_EQ(read("reply.pkt"), "HEAD");
  std::string text = log();
  EXPECT_NE(text.find(" - Datei-Fehler-Nr: 11\r\n"), std::string::npos) << text;
}

TEST_F(ReportFilesTest, ReplyPacketThatCannotBeWrittenEndsTheRun) {
  // The footer has to exist here, or the run would end with error 11 before it reached the packet.
  write("footer.txt", "Gruss\n");
  run.packet.reply_packet_path = path("missing/reply.pkt");
  EXPECT_EXIT(write_footer(run), ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  std::string text = log();
  // The error number is right-aligned in two columns, hence the two blanks before the 5.
  EXPECT_NE(text.find(" - Datei-Fehler-Nr:  5\r\n"), std::string::npos) << text;
}
