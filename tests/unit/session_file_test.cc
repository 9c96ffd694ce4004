// Tests of the session file reader: keywords, values, widths, caller checks, log.
#include "varnek/run/fatal.h"
#include "varnek/session/session_file.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "varnek/records/macro_table.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// A log line holds its mark at 0, a blank at 1 and the stamp from 2 to 18: eight characters of
// date, a blank and eight of time make 17.
constexpr std::size_t kLogStampAt = 2;      // "DD.MM.YY HH:MM:SS" after the mark
constexpr std::size_t kLogStampLength = 17;

// A Run whose session file and log lie in a scratch directory.
class SessionFileTest : public ::testing::Test {
 protected:
  // The log is opened before any test reads a session, because reading one writes log lines. The
  // session file itself is not created here, which the test of a missing file relies on.
  void SetUp() override {
    dir_ = scratch_.dir();
    run_.session_path = (dir_ / "call.srf").string();
    open_log(run_, (dir_ / "varnek.log").string());
  }
  // A test that called log_lines has closed the log already, so close_log has to accept a second
  // call on the same Run.
  void TearDown() override {
    close_log(run_);
  }

  void read(const std::string& session_text) {
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the reader opens it. Binary mode keeps "\r\n" and a bare "\n" as the test wrote
    // them.
    std::ofstream(run_.session_path, std::ios::binary) << session_text;
    read_session_file(run_);
  }

  // The log lines without their line end, date and time masked.
  std::vector<std::string> log_lines() {
    // Closing first brings everything written into the file. Logging through run_ has ended after
    // this, so tests call it once they are done reading.
    close_log(run_);
    std::ifstream in(dir_ / "varnek.log", std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = bytes.str();
    // Only text ended by "\r\n" becomes a line, and an empty line is kept as "". A remainder
    // without a line end would not be returned.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
      std::string line = text.substr(at, end - at);
      // Lines of 19 characters or fewer have no room for a stamp and text after it, so they are
      // compared unmasked.
      if (line.size() > kLogStampAt + kLogStampLength) {
        line.replace(kLogStampAt, kLogStampLength, "DD.MM.YY HH:MM:SS");
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Members are destroyed in reverse order, so the directory is removed only after run_ is gone.
  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

}  // namespace

// The settings are chosen so that each caller check fires: the name and address equal the
// upper-cased values, with "@fidonet" cut off the address, "XYMAIL" matches although the value
// goes on with a version, and 14400 lies below the minimum of 19200.
TEST_F(SessionFileTest, EveryKeywordFillsItsFieldAndTheMacros) {
  run_.settings.twitname = {"ERIKA TEST"};
  run_.settings.twitaka = {"2:999/999.1"};
  run_.settings.twitmailer = {"XYMAIL"};
  run_.settings.minspeed = 19200;
  read("  sysop Erika Test\r\n"
       "\r\n"
       "\tAKA 2:999/999.1@fidonet\r\n"
       "AKA 3:333/333\r\n"
       "BAUD 14400/ARQ\r\n"
       "TIME 12:00\r\n"
       "SITE Irgendwo\r\n"
       "RequestList C:\\Mailer\\Req.001  \r\n"
       "ResponseList C:\\Mailer\\Resp.001\r\n"
       "Password GeHeim\r\n"
       "RemoteStatus protected\r\n"
       "SystemStatus listed\r\n"
       "Mailer XyMail 2.26\r\n");
  const SessionInfo& session = run_.session;
  EXPECT_EQ(session.sysop, "Erika Test");
  EXPECT_EQ(session.aka, "2:999/999.1");  // the second AKA line changes nothing
  EXPECT_EQ(session.baud, 14400);
  EXPECT_EQ(session.requestlist, "C:\\Mailer\\Req.001");
  EXPECT_EQ(session.responselist, "C:\\Mailer\\Resp.001");
  EXPECT_EQ(session.password, "GeHeim");
  EXPECT_EQ(session.remotestatus, "PROTECTED");
  EXPECT_EQ(session.systemstatus, "LISTED");
  EXPECT_EQ(session.mailer, "XyMail 2.26");
  EXPECT_EQ(macro_value(run_.macros, kYourAka), "2:999/999.1");
  // The macro keeps the status as the file spelled it, while the session field holds it in upper
  // case.
  EXPECT_EQ(macro_value(run_.macros, kRemStat), "protected");
  EXPECT_EQ(macro_value(run_.macros, kSysStat), "listed");
  // The caller checks saw the values upper-cased and the speed as a number.
  EXPECT_TRUE(run_.caller.twit_name);
  EXPECT_TRUE(run_.caller.twit_address);
  EXPECT_TRUE(run_.caller.twit_mailer);
  EXPECT_TRUE(run_.caller.too_slow);
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             ": DD.MM.YY HH:MM:SS - Request von Erika Test 2:999/999.1",
                             "+ DD.MM.YY HH:MM:SS - Mailer: XyMail 2.26",
                         }));
}

// No blank is needed after a keyword: "SYSOPNAME X" is SYSOP with the value "NAME X". "XBAUD 2400"
// sets nothing, since the keyword does not start the line.
TEST_F(SessionFileTest, KeywordIsMatchedByTheBeginningOfTheLine) {
  struct Case {
    std::string line;
    std::string sysop;
    int32_t baud;
  } cases[] = {
      {"sysop Erika Test", "Erika Test", 0},
      {"SYSOP Erika Test", "Erika Test", 0},
      {"SYSOPErika Test", "Erika Test", 0},
      {"SYSOPNAME X", "NAME X", 0},
      {"SYSOP", "", 0},
      {"BAUD 28800", "", 28800},
      {"BAUD 14400/ARQ", "", 14400},
      {"baud", "", 0},
      {"BAUD fast", "", 0},
      {"BAUD\t-2400", "", -2400},
      {"XBAUD 2400", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ::Run run;
    // The line end is added because the handler is called directly here, without the file reader,
    // and has to strip it from the value.
    handle_session_line(run, c.line + "\n");
    EXPECT_EQ(run.session.sysop, c.sysop);
    // The speed is the number at the start of the value: "14400/ARQ" stops at the slash, a sign is
    // kept, and a value without digits gives 0.
    EXPECT_EQ(run.session.baud, c.baud);
  }
}

TEST_F(SessionFileTest, LastValueWinsButOnlyTheFirstAkaCounts) {
  read("SYSOP First\nSYSOP Second\nBAUD 2400\nBAUD 9600\nMAILER One\n"
       "MAILER Two\nAKA 2:999/999\nAKA 2:1/1\n");
  EXPECT_EQ(run_.session.sysop, "Second");
  EXPECT_EQ(run_.session.baud, 9600);
  EXPECT_EQ(run_.session.mailer, "Two");
  EXPECT_EQ(run_.session.aka, "2:999/999");
  // The macro has to follow the same first-line rule as the field, or the two would name different
  // addresses.
  EXPECT_EQ(macro_value(run_.macros, kYourAka), "2:999/999");
}

TEST_F(SessionFileTest, EverySpeedLineIsCheckedNotOnlyTheLast) {
  run_.settings.minspeed = 9600;
  read("BAUD 2400\nBAUD 28800\n");
  EXPECT_EQ(run_.session.baud, 28800);
  // The check runs as each BAUD line is read: 2400 is below 9600 and sets the flag, and the later
  // 28800 does not clear it.
  EXPECT_TRUE(run_.caller.too_slow);
}

TEST_F(SessionFileTest, MissingLinesMakeNoCheckAndLogOneBlank) {
  // Empty entries would match any value handed to the checks.
  run_.settings.twitname = {""};
  run_.settings.twitaka = {""};
  run_.settings.twitmailer = {""};
  run_.settings.minspeed = 9600;
  read("REQUESTLIST req.txt\r\nTIME 12:00\r\n");
  EXPECT_FALSE(run_.caller.twit_name);
  EXPECT_FALSE(run_.caller.twit_address);
  EXPECT_FALSE(run_.caller.twit_mailer);
  // The speed stays 0 without a BAUD line, which is below 9600, yet the caller is not too slow:
  // the check hangs on the line, not on the final value.
  EXPECT_FALSE(run_.caller.too_slow);
  EXPECT_EQ(run_.session.requestlist, "req.txt");
  // Name and address are both empty, so the blank before each of them is all that follows "von".
  // Without a mailer there is no second log line.
  EXPECT_EQ(log_lines(),
            (std::vector<std::string>{": DD.MM.YY HH:MM:SS - Request von  "}));
}

TEST_F(SessionFileTest, LongLineIsReadWholeAndCutToItsField) {
  // The keyword inside the line is part of the MAILER value, not a line.
  std::string first = "MAILER " + std::string(92, 'm');
  // The first line has no end before "SYSOP", so 99 characters and the rest form one MAILER value.
  // The AKA line after it shows that cutting a value does not disturb the next line.
  read(first + "SYSOP Rest of the line\r\nAKA 2:5020/1\r\n");
  EXPECT_EQ(run_.session.mailer,
            (std::string(92, 'm') + "SYSOP Rest of the line").substr(0, kMaxSessionLine));
  EXPECT_EQ(run_.session.sysop, "");
  EXPECT_EQ(run_.session.aka, "2:5020/1");
}

TEST_F(SessionFileTest, ListPathsAreKeptWhole) {
  // binkd names its spool files by absolute paths of any length.
  const std::string dir = "/" + std::string(4090, 'd');
  // Each path is 4104 characters long, 4091 of directory and 13 of file name, and has to arrive
  // without a cut.
  read("RequestList " + dir + "/0000fe2a.req\r\nResponseList " + dir +
       "/0000fe2a.rsp\r\nSysop Erika Test\r\n");
  EXPECT_EQ(run_.session.requestlist, dir + "/0000fe2a.req");
  EXPECT_EQ(run_.session.responselist, dir + "/0000fe2a.rsp");
  EXPECT_EQ(run_.session.sysop, "Erika Test");
}

TEST_F(SessionFileTest, RestOfALineBeyondTheBoundIsSkipped) {
  // Three pieces' worth of one line: nothing after the bound becomes a line.
  std::string line = "RESPONSELIST " + std::string(kSessionLineBound, 'r');
  line += "SYSOP Hidden" + std::string(kSessionLineBound, 's');
  read(line + "\nBAUD 2400\n");
  // "RESPONSELIST " takes 13 characters of the bound, and the value gets what is left.
  EXPECT_EQ(run_.session.responselist.size(), kSessionLineBound - 13);
  EXPECT_EQ(run_.session.sysop, "");
  // Skipping stops at the line end, so the next line is read as usual.
  EXPECT_EQ(run_.session.baud, 2400);
}

// A NUL cuts a line's value short but does not end the line: what follows
// the bound is still skipped.
TEST_F(SessionFileTest, NulInALongLineDoesNotEndIt) {
  // The length 9 is given so that the NUL becomes part of the string.
  std::string line = std::string("MAILER x\0", 9);
  // The line is filled to exactly the bound, so "SYSOP Hidden" starts right where a new piece
  // would. A reader that took the NUL for the line's end would accept it as a line.
  line.resize(kSessionLineBound, 'm');
  read(line + "SYSOP Hidden\nBAUD 2400\n");
  EXPECT_EQ(run_.session.mailer, "x");
  EXPECT_EQ(run_.session.sysop, "");
  EXPECT_EQ(run_.session.baud, 2400);
}

// Every value is longer than its field and must be cut, not refused.
TEST_F(SessionFileTest, OverlongValuesAreCutToTheirFields) {
  std::string long_value(90, 'v');
  read("AKA 2:" + long_value + "@fidonet\n" + "PASSWORD " + long_value + "\n" +
       "REMOTESTATUS " + long_value + "\n" + "SYSTEMSTATUS " + long_value + "\n");
  std::string upper(90, 'V');
  EXPECT_EQ(run_.session.aka, ("2:" + long_value).substr(0, kMaxAka));
  EXPECT_EQ(run_.session.password, long_value.substr(0, kMaxSessionPassword));
  EXPECT_EQ(run_.session.remotestatus, upper.substr(0, kMaxRemoteStatus));
  EXPECT_EQ(run_.session.systemstatus, upper.substr(0, kMaxSystemStatus));
  // Field and macro have widths of their own: the macro is the value from the file cut to
  // kMaxMacroValue, not a copy of the field.
  EXPECT_EQ(macro_value(run_.macros, kYourAka),
            ("2:" + long_value).substr(0, kMaxMacroValue));
  EXPECT_EQ(macro_value(run_.macros, kRemStat), long_value.substr(0, kMaxMacroValue));
  EXPECT_EQ(macro_value(run_.macros, kSysStat), long_value.substr(0, kMaxMacroValue));
}

TEST_F(SessionFileTest, MissingSessionFileIsFatal) {
  run_.session_path = (dir_ / "missing.srf").string();
  // The call runs in a child process, since it ends the program. The child writes its last lines
  // to the same log file, where the parent reads them afterwards.
  EXPECT_EXIT(read_session_file(run_),
              ::testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
  // The closing "" is an empty line that the fatal exit leaves at the end of the log.
  EXPECT_EQ(log_lines(), (std::vector<std::string>{
                             "! DD.MM.YY HH:MM:SS - Datei-Fehler-Nr:  7",
                             "+ DD.MM.YY HH:MM:SS - Varnek V1.02b Gamma Fehlerhaft beendet",
                             "",
                         }));
}
