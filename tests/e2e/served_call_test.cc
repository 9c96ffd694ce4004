// End-to-end served calls: report, response list, console, log, refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using served::Area;
using served::crlf;
using served::ServedCall;

// A served call as the fixture builds it.
class ServedCallE2E : public ServedCall {};

using Lines = std::vector<std::string>;

// Added after crlf() has run over the text, because it carries its own line ends, among them the
// doubled \r before the last \n. The target tag is pasted in as a neighbouring literal, so it has
// to be a string literal itself.
constexpr char kTearline[] = "\r\n--- Varnek/2 V1.02b" VARNEK_TARGET_TAG "\r\r\n";

// The ruler gives the column widths: 12 for the name, 8 for the size, 53 for the description, two
// blanks between. The description therefore starts after 12 + 2 + 8 + 2 = 24 characters, which is
// the indent of its continuation lines.
const std::string kSentHead =
    "\n\n\xFE wurde wie folgt ausgefuehrt:\n\nFile-Name     Groesse   File-Info\n" +
    std::string(12, '\xC4') + "  " + std::string(8, '\xC4') + "  " +
    std::string(53, '\xC4') + "\n";
// Both rulers come to the same width: 12 + 2 + 63 = 77 here, 12 + 2 + 8 + 2 + 53 = 77 for the
// files sent. The reason starts after 14 characters.
const std::string kRefusalHead =
    "\n\n\xFE Der Request folgender Files konnte nicht durchgefuehrt werden:\n\n"
    "File-Name     Grund\n" +
    std::string(12, '\xC4') + "  " + std::string(63, '\xC4') + "\n";

// One call covers a plain file, a wrapped description, an indexed file missing on disk, a name in
// no index, a line with nothing before its comma and an empty file. Whole outputs are compared, so
// a change of a single blank in the report shows up here.
TEST_F(ServedCallE2E, ReportResponseListConsoleAndLogByteForByte) {
  config_ = {"VNNOTFOUND NOTFOUND.TXT"};
  // 40 + 1 + 20 + 1 + 10 + 3 = 75 characters, too long for the 53 of the column. The B word would
  // end at 61, so the break comes after the blank behind the A word; the second line loses the
  // three blanks at its end.
  const std::string long_text =
      std::string(40, 'A') + " " + std::string(20, 'B') + " " + std::string(10, 'C') + "   ";
  write_set("HD", {{"AREA\\", "", 1}},
            {{"FOO.ZIP", 1, "Foo archive"}, {"LONG.ZIP", 1, long_text},
             {"GONE.ZIP", 1, "Weg"}, {"EMPTY.TXT", 1, ""}});
  // The sizes given here return in the size column. GONE.ZIP is left out on purpose: it has an
  // index record but no file.
  file("AREA/FOO.ZIP", 3);
  file("AREA/LONG.ZIP", 1000000);
  file("AREA/EMPTY.TXT", 0);
  // Names come back in upper case, and the password for LONG.ZIP does no harm in an area that has
  // none. ",XYZ" becomes an empty name: it is echoed and logged, but gets no refusal row.
  ProgramResult r =
      call({"foo.zip", "LONG.ZIP !PW", "GONE.ZIP", "NOPE.ZIP", ",XYZ", "empty.txt"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // The footer starts with the files sent and the refusal rows, here 3 and 2. Its third number
  // fits the bytes sent in thousands, rounded down: 3 + 1000000 + 0 gives 1000, where a division
  // by 1024 would give 976.
  const std::string text =
      "KOPF\n\xFE Dein Requestauftrag:\n"
      "\n  -->  FOO.ZIP\n  -->  LONG.ZIP\n  -->  GONE.ZIP\n  -->  NOPE.ZIP"
      "\n  -->  \n  -->  EMPTY.TXT" +
      kSentHead +
      "FOO.ZIP              3  Foo archive\n"
      "LONG.ZIP       1000000  " + std::string(40, 'A') + " \n" +
      std::string(24, ' ') + std::string(20, 'B') + " " + std::string(10, 'C') + "\n" +
      "EMPTY.TXT            0  \n" + kRefusalHead +
      "GONE.ZIP      Nicht gefunden\n"
      "NOPE.ZIP      Nicht gefunden\n"
      "NICHT DA\n"
      "ENDE 3/2/1000/5\n";
  // The zero bytes are built by count, since a plain literal would end at the first of them.
  const std::string expected = crlf(text) + kTearline + std::string(3, '\0');
  EXPECT_EQ(body(), expected);
  std::string bytes = reply_bytes();
  // With fewer than 6 bytes the subtraction below would wrap around and substr would throw.
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\r\r\n\0\0\0", 6));

  EXPECT_EQ(listed(), (Lines{host("AREA/FOO.ZIP"), host("AREA/LONG.ZIP"),
                             host("AREA/EMPTY.TXT")}));
  // Requests are logged first, then the sending, then the refusals. GONE.ZIP and NOPE.ZIP get the
  // same refusal, but only GONE.ZIP has a "(Fehlt)" line, as its record was found. Refused names
  // are padded to 14 characters; the empty last element stands for what follows the final line
  // end.
  EXPECT_EQ(log_tail(),
            (Lines{"+ (Frec) FOO.ZIP", "+ (Frec) LONG.ZIP", "+ (Frec) GONE.ZIP",
                   "+ (Frec) NOPE.ZIP", "+ (Frec) ", "+ (Frec) EMPTY.TXT",
                   "+ (Sende         3) AREA\\FOO.ZIP",
                   "+ (Sende   1000000) AREA\\LONG.ZIP", "! (Fehlt) AREA\\GONE.ZIP",
                   "+ (Sende         0) AREA\\EMPTY.TXT",
                   "? (Not found) GONE.ZIP      ", "? (Not found) NOPE.ZIP      ",
                   "+ Varnek V1.02b" VARNEK_TARGET_TAG " Gamma End", ""}));
  // Output before the first file is not compared. NOPE.ZIP has no "File" line because no index
  // record matched it.
  std::size_t first = r.out.find("\nFile ");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(first),
            "\nFile     FOO.ZIP\nFile     LONG.ZIP\nFile     GONE.ZIP"
            "\nErr:     File AREA\\GONE.ZIP nicht vorhanden !\n"
            "\nFile     EMPTY.TXT"
            "\nNotSend  GONE.ZIP      Nicht gefunden"
            "\nNotSend  NOPE.ZIP      Nicht gefunden"
            "\n\nDas war's...\n");
}

// Lines with a drive or a backslash vanish without a refusal. Case, blanks around the name and
// text after a comma do not make a request different, but a password does.
TEST_F(ServedCallE2E, RequestLinesBecomeDistinctRequests) {
  write_set("HD", {{"AREA\\", "", 1}}, {{"FOO.ZIP", 1, "Foo"}});
  file("AREA/FOO.ZIP", 5);
  // 79 characters put the break between the two pieces exactly before FOO.ZIP, so the second piece
  // is a valid request of its own.
  const std::string long_name(79, 'X');
  // The 86-character line is read as two pieces; FOO.ZIP is sent for the
  // first request of that name, and the record never reaches the one with
  // a password.
  ProgramResult r = call({long_name + "FOO.ZIP", "C:\\FOO.ZIP", "\\FOO.ZIP", "foo.zip",
                          "FOO.ZIP,BAR", " \tFOO.ZIP  ", "", "FOO.ZIP !PW"});
  ASSERT_EQ(r.exit_code, 0) << r.out;

  // Five echoes of FOO.ZIP: the second piece, "foo.zip", the comma line, the blank-padded line and
  // the one with a password. The start of the next section is part of the text searched for, so a
  // sixth echo would fail.
  EXPECT_NE(body().find(crlf("\xFE Dein Requestauftrag:\n\n  -->  " + long_name +
                             "\n  -->  FOO.ZIP\n  -->  FOO.ZIP\n  -->  FOO.ZIP"
                             "\n  -->  FOO.ZIP\n  -->  FOO.ZIP\n\n\xFE")),
            std::string::npos)
      << body();
  EXPECT_EQ(listed(), Lines{host("AREA/FOO.ZIP")});
  // A name longer than its column is neither cut nor set off: the reason follows it directly. The
  // repeated requests without a password leave no row, as one file answered them.
  EXPECT_EQ(refusal_rows(),
            (Lines{long_name + "Nicht gefunden", "FOO.ZIP       Nicht gefunden"}));
  EXPECT_EQ(footer(), "ENDE 1/2/0/1");
}

TEST_F(ServedCallE2E, NoAcceptedLineGivesAnEmptyEchoAndNoRefusalSection) {
  config_ = {"VNNOTFOUND NOTFOUND.TXT"};
  // An empty list and a list of unusable lines must lead to the same report.
  for (const Lines& requests : {Lines{}, Lines{"C:\\FOO.ZIP", "  ", "D\\E"}}) {
    SCOPED_TRACE(requests.size());
    ProgramResult r = call(requests);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    // The heading for sent files stays even with no rows below it, while the refusal heading and
    // the VNNOTFOUND text are both left out.
    EXPECT_EQ(body(), crlf("KOPF\n\xFE Dein Requestauftrag:\n" + kSentHead +
                           "ENDE 0/0/0/1\n") +
                          kTearline + std::string(3, '\0'));
    EXPECT_EQ(listed(), Lines{});
  }
}

TEST_F(ServedCallE2E, AccessComesBeforeTheTrimmedAreaPassword) {
  // The third value of an area is the access level it asks for. The blanks around GEHEIM are part
  // of the stored password and must not count when it is compared.
  write_set("HD",
            {{"OPEN\\", "", 1}, {"SECRET\\", "  GEHEIM  ", 1}, {"HIGH\\", "GEHEIM", 3}},
            {{"A.ZIP", 1, "a"}, {"B1.ZIP", 2, "b1"}, {"B2.ZIP", 2, "b2"},
             {"B3.ZIP", 2, "b3"}, {"C.ZIP", 3, "c"}});
  for (const char* name : {"OPEN/A.ZIP", "SECRET/B1.ZIP", "SECRET/B2.ZIP",
                           "SECRET/B3.ZIP", "HIGH/C.ZIP"}) {
    file(name, 1);
  }
  struct Case {
    const char* remote;
    Lines listed;
    Lines refusals;
    Lines logged;
  } cases[] = {
      {"UNPROTECTED",
       {"OPEN/A.ZIP", "SECRET/B1.ZIP"},
       {"B2.ZIP        Falsches Passwort", "B3.ZIP        Falsches Passwort",
        "C.ZIP         Kein Zugang"},
       {"+ (PasswortError) B2.ZIP        ", "+ (PasswortError) B3.ZIP        ",
        "+ (NoAccess) C.ZIP         "}},
      {"PROTECTED",
       {"OPEN/A.ZIP", "SECRET/B1.ZIP", "HIGH/C.ZIP"},
       {"B2.ZIP        Falsches Passwort", "B3.ZIP        Falsches Passwort"},
       {"+ (PasswortError) B2.ZIP        ", "+ (PasswortError) B3.ZIP        "}},
  };
  // C.ZIP is asked for with the right password in both cases, so its refusal for UNPROTECTED can
  // come only from the access level. B2.ZIP has a wrong password and B3.ZIP none, and both get the
  // same answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remote);
    // An empty log at the start keeps the lines gathered below to this case's own run.
    s_.write("VARNEK.LOG", "");
    remote_ = c.remote;
    ProgramResult r =
        call({"A.ZIP !EGAL", "B1.ZIP !GEHEIM", "B2.ZIP !FALSCH", "B3.ZIP", "C.ZIP !GEHEIM"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines hosts;
    for (const std::string& name : c.listed) hosts.push_back(host(name));
    EXPECT_EQ(listed(), hosts);
    EXPECT_EQ(refusal_rows(), c.refusals);
    Lines refused;
    for (const std::string& line : log_tail()) {
      if (line.find("(PasswortError)") != std::string::npos ||
          line.find("(NoAccess)") != std::string::npos) {
        refused.push_back(line);
      }
    }
    EXPECT_EQ(refused, c.logged);
    EXPECT_NE(r.out.find("\nPassErr  B3.ZIP        Falsches Passwort"), std::string::npos);
  }
}

// The file lies on disk and its name is barred in both cases; the index record alone decides
// between "Gesperrt" and "Nicht gefunden".
TEST_F(ServedCallE2E, NorequestNeedsAtLeastOneRecord) {
  config_ = {"NOREQUEST SECRET.ZIP"};
  file("AREA/SECRET.ZIP", 1);
  struct Case {
    std::vector<served::Entry> entries;
    std::string refusal;
    std::string logged;
    std::string console;
  } cases[] = {
      {{{"SECRET.ZIP", 1, "s"}}, "SECRET.ZIP    Gesperrt", "+ (NoRequest) SECRET.ZIP    ",
       "\nNoReq    SECRET.ZIP    Gesperrt"},
      {{}, "SECRET.ZIP    Nicht gefunden", "? (Not found) SECRET.ZIP    ",
       "\nNotSend  SECRET.ZIP    Nicht gefunden"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    s_.write("VARNEK.LOG", "");
    write_set("HD", {{"AREA\\", "", 1}}, c.entries);
    ProgramResult r = call({"secret.zip"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(), Lines{});
    EXPECT_EQ(refusal_rows(), Lines{c.refusal});
    Lines tail = log_tail();
    ASSERT_GE(tail.size(), 2u);
    // Element 0 is the "(Frec)" line of the single request. Nothing is sent, so the refusal comes
    // right after it.
    EXPECT_EQ(tail[1], c.logged);
    EXPECT_NE(r.out.find(c.console), std::string::npos);
  }
}

// Name and extension are matched separately. A pattern without a dot asks for an empty extension,
// so "*" finds just FOO, while "F*.*" finds FOO too. A "?" at the end of the name may stand for
// nothing: "FOO?.ZIP" also matches FOO.ZIP.
TEST_F(ServedCallE2E, WildcardRequestsSendEveryMatchingFile) {
  const Lines names = {"FOO.ZIP", "FOOD.ZIP", "A.ZIP", "FOO.ZI", "FOO", "FOO.TXT", "BAR.ZIP"};
  std::vector<served::Entry> entries;
  for (const std::string& name : names) {
    entries.push_back({name, 1, "d"});
    file("AREA/" + name, 1);
  }
  write_set("HD", {{"AREA\\", "", 1}}, entries);
  struct Case {
    const char* request;
    Lines sent;
  } cases[] = {
      {"*.ZIP", {"FOO.ZIP", "FOOD.ZIP", "A.ZIP", "BAR.ZIP"}},
      {"FOO?.ZIP", {"FOO.ZIP", "FOOD.ZIP"}},
      {"F*.*", {"FOO.ZIP", "FOOD.ZIP", "FOO.ZI", "FOO", "FOO.TXT"}},
      {"FOO", {"FOO"}},
      {"*", {"FOO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ProgramResult r = call({c.request});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines hosts;
    // Files are expected in the order of their index records, not sorted by name.
    for (const std::string& name : c.sent) hosts.push_back(host("AREA/" + name));
    EXPECT_EQ(listed(), hosts);
    EXPECT_EQ(refusal_rows(), Lines{});
    EXPECT_EQ(footer(), "ENDE " + std::to_string(c.sent.size()) + "/0/0/1");
  }
}

// Hundreds of files sent: their response-list lines, report rows and log
// lines go out in blocks, and every one arrives, in the order sent, with
// the clock running and with it frozen in one second.
TEST_F(ServedCallE2E, HundredsOfSentFilesArriveWholeAndInOrder) {
  constexpr int kPerArea = 300;
  const Lines areas = {"AREA_WITH_A_LONGER_NAME", "SECOND_AREA_WITH_A_LONG_NAME"};
  std::vector<served::Entry> entries;
  Lines hosts;
  Lines rows;
  const std::string description(40, 'd');
  for (std::size_t area = 0; area < areas.size(); ++area) {
    // Area numbers in the records start at 1, the loop at 0. Number 7 of the first area becomes
    // A0007.ZIP; the padding holds up to four digits, beyond which the count of zeros would wrap
    // around.
    for (int number = 1; number <= kPerArea; ++number) {
      std::string digits = std::to_string(number);
      std::string name = std::string(1, static_cast<char>('A' + area)) +
                         std::string(4 - digits.size(), '0') + digits + ".ZIP";
      entries.push_back({name, static_cast<int32_t>(area + 1), description});
      file(areas[area] + "/" + name, 7);
      hosts.push_back(host(areas[area] + "/" + name));
      rows.push_back(name + std::string(12 - name.size(), ' ') + "         7  " + description);
    }
  }
  write_set("HD", {{areas[0] + "\\", "", 1}, {areas[1] + "\\", "", 1}}, entries);
  // The limits lie far above the 600 files of 7 bytes, so that none of them cuts the list short.
  // The 4200 bytes appear as 4 in the footer.
  for (const char* prefix : {"U", "K", "P"}) {
    config_.push_back(std::string(prefix) + "LIMITFILES * 1000");
    config_.push_back(std::string(prefix) + "LIMITKILOBYTE * 100000");
    config_.push_back(std::string(prefix) + "LIMITMINUTEN * 1000");
  }
  for (const char* frozen : {"", "2026-03-05 07:04:09"}) {
    SCOPED_TRACE(frozen);
    write_call({"*.ZIP"});
    s_.write("VARNEK.LOG", "");
    // Started directly instead of through call(), to pass the frozen time; the call's files must
    // therefore be written beforehand.
    ProgramResult r = s_.varnek({"call.srf", "1"}, frozen);
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(listed(), hosts);
    EXPECT_EQ(sent_rows(), rows);
    EXPECT_EQ(footer(), "ENDE 600/0/4/1");
    Lines sent_lines;
    for (const std::string& line : log_tail()) {
      if (line.find("(Sende") != std::string::npos) sent_lines.push_back(line);
    }
    ASSERT_EQ(sent_lines.size(), hosts.size());
    // The last log line must belong to the last file, which shows that the final block was written
    // out too.
    EXPECT_NE(sent_lines.back().find(areas[1] + "\\B0300.ZIP"), std::string::npos)
        << sent_lines.back();
  }
}

TEST_F(ServedCallE2E, ResponseListByMailerKind) {
  write_set("HD", {{"AREA\\", "", 1}}, {{"HD.ZIP", 1, "h"}});
  write_set("CD", {{"CDROM\\", "", 1}}, {{"CD.ZIP", 1, "c"}});
  file("AREA/HD.ZIP", 1);
  file("CDROM/CD.ZIP", 2);
  struct Case {
    const char* mailer_line;
    // Prefix of files produced for this call: the reply packet and the staged copy of the CD file.
    const char* made_for_call;
    // Prefix of a file sent from its own place on the hard disk.
    const char* to_send;
  } cases[] = {
      {"", "^", ""}, {"MAILER BINKLEY", "^", ""}, {"MAILER Xenia", "^", "+"},
      {"MAILER binkd", "=", "+"},
  };
  s_.make_dir("STAGE");  // the run makes only the task's level below it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mailer_line);
    // The whole list is replaced each time, so no MAILER line is carried over from the case
    // before.
    config_ = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC",
               "TEMPDIR STAGE", c.mailer_line};
    ProgramResult r = call({"HD.ZIP", "CD.ZIP"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    Lines lines = response();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 1), c.made_for_call);
    EXPECT_EQ(lines[1], c.to_send + host("AREA/HD.ZIP"));
    // The call's own directory lies between STAGE/1 and the file, so just the part after the last
    // slash is compared.
    std::string staged = staged_copy(lines[2], c.made_for_call, "STAGE/1");
    EXPECT_EQ(staged.substr(staged.rfind('/') + 1), "CD.ZIP") << lines[2];
  }
}

TEST_F(ServedCallE2E, MissingEssentialFilesEndTheRun) {
  write_set("HD", {{"AREA\\", "", 1}}, {{"FOO.ZIP", 1, "f"}});
  file("AREA/FOO.ZIP", 1);
  struct Case {
    const char* removed;
    int number;
    // The log pads the number to two places, the console does not. A missing HD.IDX adds a hint to
    // its log line.
    const char* logged;
    // Files still open when the run stops. The count grows with the index files opened before: 1
    // without HD.IDX, 2 without HD.PTH, 3 without HD.DSC.
    int open_files;
  } cases[] = {
      {"call.req", 2, " 2", 1}, {"HD.IDX", 3, " 3 keine HD-Files?", 1},
      {"HD.PTH", 1, " 1", 2},   {"HD.DSC", 9, " 9", 3},
      {"FOOTER.TXT", 11, "11", 2},
      // The reply packet is open beside the log and the hard-disk index.
      {"HEADER.TXT", 6, " 6", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    s_.write("VARNEK.LOG", "");
    write_call({"FOO.ZIP"});
    // Kept so that it can be put back at the end of the round; otherwise the next case would lack
    // two files. The checks between are EXPECTs, so a failed one does not skip the restoring.
    std::string keep = s_.read(c.removed);
    std::filesystem::remove(s_.path(c.removed));
    ProgramResult r = s_.varnek({"call.srf", "1"});
    EXPECT_EQ(r.exit_code, 15);
    EXPECT_NE(r.out.find("\nErr: " + std::to_string(c.number) + ". Ich kann die Datei " +
                         c.removed + " nicht oeffnen !?!\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Anzahl der geschlossenen Files = " + std::to_string(c.open_files)),
              std::string::npos)
        << r.out;
    Lines log = served::crlf_lines(mask_log_times(s_.read("VARNEK.LOG")));
    bool found = false;
    for (const std::string& line : log) {
      found = found || line == std::string("! DD.MM.YY HH:MM:SS - Datei-Fehler-Nr: ") + c.logged;
    }
    EXPECT_TRUE(found) << s_.read("VARNEK.LOG");
    s_.write(c.removed, keep);
  }
}

}  // namespace
