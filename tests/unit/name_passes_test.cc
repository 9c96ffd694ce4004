// Tests of the special-name passes: matching, passwords, serving, failures.
#include "varnek/requests/name_passes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "varnek/requests/request_line.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// A Run with its response list, reply packet and log in a scratch
// directory, and requests added as the request loop would make them.
class SpecialNamesTest : public ::testing::Test {
 protected:
  // The passes get their output paths from the run, so these must be set before serve() is called;
  // each test starts with none of the files written except the log.
  void SetUp() override {
    dir_ = scratch_.dir();
    run_.session.responselist = (dir_ / "resp.lst").string();
    run_.packet.reply_packet_path = (dir_ / "reply.pkt").string();
    run_.settings.textpwerror = "Passwort falsch";
    open_log(run_, (dir_ / "varnek.log").string());
  }
  void TearDown() override {
    close_log(run_);
  }

  void add_requests(std::initializer_list<const char*> lines) {
    for (const char* line : lines) run_.tables.requests.push_back(request_of_line(line));
  }
  // A file in the scratch directory; returns its path text.
  std::string make_file(const std::string& name, std::size_t size = 10) const {
    std::ofstream(dir_ / name, std::ios::binary) << std::string(size, 'x');
    return (dir_ / name).string();
  }
  // Runs the passes and returns what they wrote on the console.
  std::string serve() {
    testing::internal::CaptureStdout();
    serve_special_names(run_);
    return testing::internal::GetCapturedStdout();
  }
  std::string response_list() const { return read_bytes(dir_ / "resp.lst"); }
  std::string reply() const { return read_bytes(dir_ / "reply.pkt"); }
  std::string log() const { return read_bytes(dir_ / "varnek.log"); }

  // Declared first and so destroyed last, after the run that works in the directory.
  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
};

TEST_F(SpecialNamesTest, CandidateIsTheRequestWithoutPasswordAndNothingElse) {
  struct Case {
    const char* request;
    bool served;
  } cases[] = {
      {"FILES", true},      {"FILES !ANY", true},  // the entry has no password
      {"FILES XYZ", false},  // other text after a blank: not a special name
      {"FILE", false},      {"FILES.ZIP", false},
      // A quoted name is the special name only when it is that name alone.
      {"\"FILES\"", true},   {"\"FILES\" !ANY", true},
      {"\"FILES XYZ\"", false}, {"\"FILES !ANY\"", false},
  };
  std::string target = make_file("allfiles.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    run_.tables.requests.clear();
    run_.settings.magic = {"FILES " + target};
    add_requests({c.request});
    serve();
    const Request& r = run_.tables.requests[0];
    if (c.served) {
      EXPECT_EQ(r.match_name, kServedMarker);
      EXPECT_EQ(r.outcome, RequestOutcome::kDone);
    } else {
      EXPECT_EQ(r.match_name, request_of_line(c.request).match_name);
      EXPECT_EQ(r.outcome, RequestOutcome::kNotSend);
    }
  }
}

TEST_F(SpecialNamesTest, EntryPasswordMustEqualTheRequestPassword) {
  struct Case {
    const char* entry_password;  // appended to the entry after " !"
    const char* request;
    bool refused;
  } cases[] = {
      {"SECRET", "FILES !SECRET", false}, {"SECRET", "FILES !WRONG", true},
      {"SECRET", "FILES", true},          {"SECRET", "FILES !SECRETX", true},
      {"", "FILES !SECRET", false},
      {"SECRET", "\"FILES\" !SECRET", false}, {"SECRET", "\"FILES\"", true},
  };
  std::string target = make_file("allfiles.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    run_.tables = RequestTables{};
    run_.counters = Counters{};
    std::string password = *c.entry_password ? std::string(" !") + c.entry_password : "";
    run_.settings.magic = {"FILES " + target + password};
    add_requests({c.request});
    std::string console = serve();

    const Request& r = run_.tables.requests[0];
    EXPECT_EQ(r.report_name, "FILES");
    EXPECT_EQ(r.match_name, kServedMarker);  // a refused name is taken as well
    EXPECT_EQ(r.outcome, RequestOutcome::kDone);
    if (c.refused) {
      EXPECT_EQ(console, "\nMagic    FILES " + target + "\nPassErr  FILES");
      EXPECT_EQ(run_.tables.special_failures,
                std::vector<std::string>{"FILES         Passwort falsch\n"});
      EXPECT_NE(log().rfind("(PasswortError) FILES\r\n"), std::string::npos);
      EXPECT_EQ(run_.counters.files_sent, 0);
    } else {
      EXPECT_EQ(console, "\nMagic    FILES " + target);
      EXPECT_TRUE(run_.tables.special_failures.empty());
      EXPECT_EQ(run_.counters.files_sent, 1);
    }
  }
  // Only the served cases put the file on the response list.
  EXPECT_EQ(response_list(), target + "\r\n" + target + "\r\n" + target + "\r\n");
}

// Entry and request passwords are cut to one width, and the blanks before
// an entry's " !" are no part of its target, in every pass.
TEST_F(SpecialNamesTest, PasswordWidthsAndBlanksBeforeThePassword) {
  const std::string p35(35, 'P');
  const std::string p45(45, 'Q');
  std::string target = make_file("allfiles.txt");
  // Other tests of this fixture serve MAGIC entries without a packet path; it is set here for the
  // two mail cases.
  run_.settings.pktpath = dir_.string() + "/";
  struct Case {
    const char* what;
    // A pointer to member chooses the settings list that receives the entry, so one loop can drive
    // both passes.
    std::vector<std::string> Settings::*pass;
    std::string entry_tail;  // after "FILES "
    std::string request;
    bool served;
  } cases[] = {
      {"magic, 35 characters", &Settings::magic, target + " !" + p35, "FILES !" + p35, true},
      {"magic, one too few", &Settings::magic, target + " !" + p35,
       "FILES !" + p35.substr(1), false},
      {"magic, both cut alike", &Settings::magic, target + " !" + p45,
       "FILES !" + p45.substr(0, 39) + "X", true},
      {"magic, blanks before", &Settings::magic, target + "   !PW", "FILES !PW", true},
      {"mail, 35 characters", &Settings::requestmail, target + " !" + p35, "FILES !" + p35,
       true},
      {"mail, blanks before", &Settings::requestmail, target + "  !PW", "FILES !PW", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    run_.tables = RequestTables{};
    // Both lists are emptied because the case fills only one; an entry left from the case before
    // would match "FILES" too.
    run_.settings.magic.clear();
    run_.settings.requestmail.clear();
    run_.settings.*c.pass = {"FILES " + c.entry_tail};
    add_requests({c.request.c_str()});
    serve();
    if (c.served) {
      // The message is built only when the check fails, and then the list has a first element to
      // show.
      EXPECT_TRUE(run_.tables.special_failures.empty())
          << run_.tables.special_failures[0];
    } else {
      EXPECT_EQ(run_.tables.special_failures,
                std::vector<std::string>{"FILES         Passwort falsch\n"});
    }
  }
}

TEST_F(SpecialNamesTest, EachEntryServesOnlyItsFirstMatchingRequest) {
  std::string first = make_file("first.txt", 1);
  std::string second = make_file("second.txt", 2);
  run_.settings.magic = {"FILES " + first, "FILES " + second};

  // One request: the first entry alone serves it.
  add_requests({"FILES"});
  serve();
  EXPECT_EQ(response_list(), first + "\r\n");
  EXPECT_EQ(run_.counters.files_sent, 1);

  // Two matching requests: one for each entry, in order.
  fs::remove(dir_ / "resp.lst");
  run_.tables = RequestTables{};
  run_.counters = Counters{};
  add_requests({"FILES", "FILES !X", "FILES !Y"});
  serve();
  EXPECT_EQ(response_list(), first + "\r\n" + second + "\r\n");
  EXPECT_EQ(run_.tables.requests[0].match_name, kServedMarker);
  EXPECT_EQ(run_.tables.requests[1].match_name, kServedMarker);
  EXPECT_EQ(run_.tables.requests[2].match_name, "FILES !Y");
  EXPECT_EQ(run_.counters.files_sent, 2);
}

TEST_F(SpecialNamesTest, PassesRunMagicThenMailThenServiceAndSkipEntriesWithoutBlank) {
  std::string target = make_file("info.txt");
  // The settings are filled in the reverse of the order in which the passes run, and INFO stands
  // in all three lists, so only the order of the passes decides who serves it.
  run_.settings.service = {"INFO " + target, "NEWS " + target + "-missing"};
  run_.settings.requestmail = {"INFO " + target, "NEWS"};
  run_.settings.magic = {"NEWS", "INFO " + target};
  add_requests({"NEWS", "INFO"});
  std::string console = serve();

  // MAGIC took INFO; NEWS has no magic or mail entry with a blank, so the
  // service pass gets it and finds its program missing.
  EXPECT_EQ(console, "\nMagic    INFO " + target + "\nService  NEWS " + target +
                         "-missing\nErr:     File " + target +
                         "-missing nicht vorhanden !\n");
  // The 10 is the default size of make_file. A missing service program is answered by a line in
  // the reply, and so it adds nothing to the special failures.
  EXPECT_EQ(reply(),
            "info.txt            10  Magic-Request -> INFO\r\n"
            "NEWS                    Service-Request nicht aktiv\r\n");
  EXPECT_TRUE(run_.tables.special_failures.empty());
  EXPECT_EQ(run_.counters.files_sent, 1);
}

TEST_F(SpecialNamesTest, NotAvailableNamesGetTheirFailureLines) {
  // A pattern that matches no file is treated like a named file that is missing: both give the
  // same failure text.
  run_.settings.magic = {"FILES " + (dir_ / "none.txt").string(),
                         "NEWS " + (dir_ / "*.none").string()};
  run_.settings.requestmail = {"INFO " + (dir_ / "info.txt").string()};
  add_requests({"FILES", "NEWS", "INFO"});
  std::string console = serve();

  EXPECT_EQ(
      run_.tables.special_failures,
      (std::vector<std::string>{"FILES         MagicFile z.Zt. nicht vorhanden\n",
                                "NEWS          MagicFile z.Zt. nicht vorhanden\n",
                                "INFO          Mail-Text z.Zt. nicht verfuegbar\n"}));
  // Only the start of these console lines is checked, since find accepts any text behind the name.
  EXPECT_NE(console.find("\nMagic ?? FILES"), std::string::npos);
  EXPECT_NE(console.find("\nMagic ?? NEWS"), std::string::npos);
  EXPECT_NE(console.find("\nReqMail? INFO"), std::string::npos);
  EXPECT_EQ(run_.counters.files_sent, 0);
  // A name that could not be served is still finished, so it has the same outcome as a served one;
  // only the counter and the failure lines tell them apart.
  for (const Request& r : run_.tables.requests)
    EXPECT_EQ(r.outcome, RequestOutcome::kDone);
}

TEST_F(SpecialNamesTest, OverlongFailureLineIsCutAndKeepsItsLineEnd) {
  run_.settings.textpwerror = std::string(120, 'R');
  // The target X need not exist: the password is compared before the file is looked for, so the
  // line is the password error and not the missing file.
  run_.settings.magic = {"FILES X !PW"};
  add_requests({"FILES"});
  serve();
  ASSERT_EQ(run_.tables.special_failures.size(), 1u);
  const std::string& line = run_.tables.special_failures[0];
  EXPECT_EQ(line.size(), kMaxSpecialFailureLine);
  // Uncut, the line would have 14 + 120 + 1 = 135 characters. The cut takes 36 from the text, and
  // 14 + 84 + 1 = 99 remain with the line end in place.
  EXPECT_EQ(line, "FILES         " + std::string(84, 'R') + "\n");
}

}  // namespace

TEST_F(SpecialNamesTest, ServiceCommandIsTrimmedAfterItsPasswordIsCut) {
  std::string program = make_file("svc.sh");
  // Two blanks before " !": the command that is checked is the program path.
  run_.settings.service = {"INFO " + program + "  !GEHEIM"};
  add_requests({"INFO !GEHEIM"});
  serve();
  // Had a blank stayed at the end of the command, no such file would be found and the line would
  // read "Service-Request nicht aktiv", as for the missing program in the pass order test.
  EXPECT_EQ(reply(), "INFO                    Service-Request\r\n");
  EXPECT_EQ(run_.counters.files_sent, 1);
}

// The files of the magic folder are served after the MAGIC entries, each
// with all its targets; a target that is missing, a wrong password and a
// link or FIFO in the folder go as for an entry, or serve nothing.
TEST_F(SpecialNamesTest, FolderMagicsServeTheirTargetsAfterTheEntries) {
  std::string first = make_file("first.txt", 1);
  std::string second = make_file("second.txt", 2);
  fs::create_directory(dir_ / "magie");
  auto folder_file = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir_ / "magie" / name, std::ios::binary) << text;
  };
  folder_file("News", "# Neuigkeiten\n" + first + "\n\n" + second + "\n");
  folder_file("part", first + "\n" + (dir_ / "none.txt").string() + "\n");
  folder_file("secret", "!geheim\n" + first + "\n");
  folder_file("files", second + "\n");  // the MAGIC entry of this name wins
  fs::create_symlink("News", dir_ / "magie" / "link");
  ASSERT_EQ(::mkfifo((dir_ / "magie" / "fifo").c_str(), 0644), 0);
  run_.settings.ordnermagic = (dir_ / "magie").string();
  run_.settings.magic = {"FILES " + first};
  add_requests({"NEWS", "PART", "SECRET !FALSCH", "FILES", "LINK", "FIFO"});
  std::string console = serve();

  const std::string folder = (dir_ / "magie").string();
  EXPECT_EQ(console, "\nMagic    FILES " + first + "\nMagic    NEWS " + folder +
                         "/News\nMagic    PART " + folder + "/part\nErr:     File " +
                         (dir_ / "none.txt").string() + " nicht vorhanden !\n\nMagic ?? PART" +
                         "\nMagic    SECRET " + folder + "/secret\nPassErr  SECRET");
  EXPECT_EQ(response_list(), first + "\r\n" + first + "\r\n" + second + "\r\n" + first + "\r\n");
  EXPECT_EQ(reply(),
            "first.txt            1  Magic-Request -> FILES\r\n"
            "first.txt            1  Magic-Request -> NEWS\r\n"
            "second.txt           2  Magic-Request -> NEWS\r\n"
            "first.txt            1  Magic-Request -> PART\r\n");
  EXPECT_EQ(run_.tables.special_failures,
            (std::vector<std::string>{"PART          MagicFile z.Zt. nicht vorhanden\n",
                                      "SECRET        Passwort falsch\n"}));
  EXPECT_EQ(run_.counters.files_sent, 4);
  // Neither the link nor the FIFO is a magic: their requests stay for the index.
  EXPECT_EQ(run_.tables.requests[4].match_name, "LINK");
  EXPECT_EQ(run_.tables.requests[5].match_name, "FIFO");

  // The right password is served; without the key nothing is read.
  run_.tables = RequestTables{};
  add_requests({"SECRET !GEHEIM"});
  serve();
  EXPECT_TRUE(run_.tables.special_failures.empty());
  run_.tables = RequestTables{};
  run_.settings.ordnermagic.clear();
  add_requests({"NEWS"});
  serve();
  EXPECT_EQ(run_.tables.requests[0].match_name, "NEWS");
}
