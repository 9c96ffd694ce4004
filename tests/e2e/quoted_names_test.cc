// End-to-end: names in double quotes, from the list file through tolvik to a served call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "served_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// An area whose list names a file with blanks in quotes, indexed by tolvik
// with a long-name index.
class QuotedNamesE2E : public served::ServedCall {
 protected:
  void SetUp() override {
    ServedCall::SetUp();
    s_.write("tolvik.cfg",
             "HDMAININDEX HD.IDX\r\nHDMAINPATHINDEX HD.PTH\r\nHDMAINDESCINDEX HD.DSC\r\n"
             "HDLONGINDEX HD.LNG\r\nHD A AREA AREA\\FILES.BBS\r\n");
    s_.write("AREA/FILES.BBS", "\"my file.lha\"  Meine Datei\r\nFOO.ZIP      Kurz\r\n");
    file("AREA/my file.lha", 5);
    file("AREA/FOO.ZIP", 3);
    ProgramResult built = s_.tolvik({"-H"});
    ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
    config_ = {"HDLONGINDEX HD.LNG"};
  }
};

TEST_F(QuotedNamesE2E, AQuotedRequestGetsTheQuotedEntry) {
  ProgramResult r = call({"\"my file.lha\" +1", "\"no such file.zip\" !geheim", "foo.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{host("AREA/my file.lha"), host("AREA/FOO.ZIP")}));
  EXPECT_EQ(sent_rows(), (Lines{"my file.lha          5  Meine Datei",
                                "FOO.ZIP              3   Kurz"}));
  EXPECT_EQ(refusal_rows(), (Lines{"NO SUCH FILE.ZIP Nicht gefunden"}));
  // The echo shows the lines as the caller wrote them, without the password.
  const std::string text = body();
  for (const char* echo : {"  -->  \"MY FILE.LHA\"\r", "  -->  \"NO SUCH FILE.ZIP\"\r",
                           "  -->  FOO.ZIP\r"}) {
    EXPECT_NE(text.find(echo), std::string::npos) << echo;
  }
  EXPECT_EQ(text.find("GEHEIM"), std::string::npos);
}

// binkd reads a response-list line up to its first blank: the file goes
// out as a copy made for the call under a name without blanks, or, with no
// TEMPDIR to make it in, not at all.
TEST_F(QuotedNamesE2E, BinkdGetsAPathWithoutBlanks) {
  s_.make_dir("STAGE");
  config_ = {"HDLONGINDEX HD.LNG", "MAILER BINKD", "TEMPDIR STAGE"};
  ProgramResult r = call({"\"my file.lha\"", "foo.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines lines = listed();
  ASSERT_EQ(lines.size(), 2u);
  std::string staged = staged_copy(lines[0], "=", "STAGE/1");
  ASSERT_NE(staged, "") << lines[0];
  EXPECT_EQ(staged.substr(staged.rfind('/')), "/my_file.lha");
  EXPECT_EQ(s_.read(staged), std::string(5, 'x'));
  EXPECT_EQ(lines[1], "+" + host("AREA/FOO.ZIP"));
  EXPECT_EQ(sent_rows(), (Lines{"my file.lha          5  Meine Datei",
                                "FOO.ZIP              3   Kurz"}));

  config_ = {"HDLONGINDEX HD.LNG", "MAILER BINKD"};
  r = call({"\"my file.lha\"", "foo.zip"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_EQ(listed(), (Lines{"+" + host("AREA/FOO.ZIP")}));
  EXPECT_NE(r.out.find("\nErr:     File AREA\\my file.lha nicht vorhanden !\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(refusal_rows(), (Lines{"MY FILE.LHA   Nicht gefunden"}));
}

}  // namespace
