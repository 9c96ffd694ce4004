// Tests of template expansion: one line, the refresh values, whole templates.
#include "varnek/reply/expansion.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/host/clock.h"
#include "common/host/text_file.h"
#include "varnek/records/macro_table.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// Drives macro expansion at three levels: single lines in memory, the refresh that puts a run's
// current values into its macro table, and whole templates copied from file to file. The line and
// template tests share one table of sample values. Rows pair an input with its expected output,
// and a trace names the row that fails. Template cases go through real files opened in binary, so
// line ends are compared as stored.
std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// kSessionType and kReqTime hold their own names, so expanding them must leave the text as it was.
// kBbsName and kYourAka hold another macro that has to be expanded in turn. kEsFiles stays unset
// to give an empty text.
MacroTable sample_macros() {
  MacroTable table;
  set_macro_value(table, kYourName, "Hans Meier");
  set_macro_value(table, kTask, "3");
  set_macro_value(table, kLiFiles, "      10");
  set_macro_value(table, kTime, "07:04:09");
  set_macro_value(table, kSessionType, "@SESSIONTYPE");
  set_macro_value(table, kReqTime, "@REQTIME");
  set_macro_value(table, kBbsName, "@YOURNAME's Box");
  set_macro_value(table, kYourAka, "@TASK");
  return table;
}

}  // namespace

TEST(ExpansionTest, ExpandsOneLine) {
  // A line with a macro loses its trailing blanks and ends in LF; a line without one comes back
  // byte for byte. Macros inside values are followed: "Bei @BBSNAME" turns into "Bei @YOURNAME's
  // Box", then "Bei Hans Meier's Box". Replacement is bounded: 26 of 27 occurrences go.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"trailing blanks go", "Hallo @YOURNAME,   \n", "Hallo Hans Meier,\n"},
      {"second occurrence in pass two", "@TASK/@TASK\n", "3/3\n"},
      {"padded limit", "@LIFILES\n", "      10\n"},
      {"no macro stays", "kein Makro   \n", "kein Makro   \n"},
      {"no macro, no line end", "Tschuess  ", "Tschuess  "},
      {"lower case is no macro", "@yourname\n", "@yourname\n"},
      {"own names stay", "@SESSIONTYPE und @REQTIME\n", "@SESSIONTYPE und @REQTIME\n"},
      {"own name loses blanks", "@REQTIME   \r\n", "@REQTIME\n"},
      {"unset value disappears", "Dateien: @ESFILES Stueck\n", "Dateien:  Stueck\n"},
      {"glued letter", "@TIMEX\n", "07:04:09X\n"},
      {"line end added", "Ende @TASK", "Ende 3\n"},
      {"CR LF becomes LF", "@TASK\r\n", "3\n"},
      {"tab stops the trim", "@TASK\t \n", "3\t\n"},
      {"earlier macro in a value", "Bei @BBSNAME\n", "Bei Hans Meier's Box\n"},
      {"later macro in a value", "@YOURAKA!\n", "3!\n"},
      {"27th occurrence stays", repeated("@TASK,", 27) + "\n",
       repeated("3,", 26) + "@TASK,\n"},
  };
  MacroTable table = sample_macros();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.in;
    expand_macros(table, line);
    EXPECT_EQ(line, c.out);
  }
}

TEST(ExpansionTest, OverlongLineKeepsItsLineEnd) {
  MacroTable table;
  set_macro_value(table, kBbsName, std::string(49, 'x'));
  // 25 occurrences stay under the 26 that get replaced, so the length limit alone cuts the result.
  std::string line = repeated("@BBSNAME", 25) + "\n";  // 25 * 49 characters
  expand_macros(table, line);
  EXPECT_EQ(line, std::string(kMaxTemplateLine - 1, 'x') + "\n");
}

TEST(ExpansionTest, RefreshSetsTheValuesOfTheMoment) {
  ::Run run;
  run.task = 12;
  run.session.sysop = "Erika Test";
  run.session.mailer = "XyMail 2.26";
  run.session.baud = 28800;
  // Set before the refresh, so that a refresh clearing the whole table would show.
  set_macro_value(run.macros, kYourAka, "2:999/999.1");
  set_macro_value(run.macros, kEsFiles, "4");
  // A fixed time with one-digit parts checks the zero padding: day 5, month 3 gives "05.03.26".
  refresh_macro_values_at(run, LocalTime{2026, 3, 5, 7, 4, 9, 4});
  struct Case {
    int number;
    const char* value;
  } cases[] = {
      {kYourName, "Erika Test"}, {kYourMailer, "XyMail 2.26"},
      {kYourBaud, "28800"},      {kTask, "12"},
      {kDate, "05.03.26"},       {kTime, "07:04:09"},
      {kSessionType, "@SESSIONTYPE"}, {kReqTime, "@REQTIME"},
      {kFreqProc, "Varnek/2 V1.02b"},
      // Values of other owners are left alone.
      {kYourAka, "2:999/999.1"}, {kEsFiles, "4"}, {kLiFiles, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(macro_value(run.macros, c.number), c.value);
  }
  EXPECT_EQ(macro_date_text(LocalTime{2026, 12, 19, 23, 59, 0, 6}), "19.12.26");
}

class CopyTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
  }

  // Copies template bytes into a new message file and returns its bytes.
  std::string copy(const std::string& template_bytes) {
    std::string in_path = (dir_ / "tmpl.txt").string();
    std::string out_path = (dir_ / "message.txt").string();
    std::ofstream(in_path, std::ios::binary) << template_bytes;
    TextReader in;
    TextWriter out;
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_TRUE(in.open(in_path));
    EXPECT_TRUE(out.open(out_path, OpenMode::kAppend));
    EXPECT_TRUE(copy_template(sample_macros(), in, out));
    // Closed before the file is read back, so that text the writer may still hold is in it.
    out.close();
    std::ifstream result(out_path, std::ios::binary);
    std::ostringstream bytes;
    bytes << result.rdbuf();
    return bytes.str();
  }

  ScratchDir scratch_;
  fs::path dir_;
};

TEST_F(CopyTemplateTest, CopiesLineByLine) {
  // In the split row the first 1023 characters are "@TASK" and 1018 letters. They become "3" plus
  // those letters, and expansion adds a line end. The 7 letters left over keep the template's own.
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"lines and a last line without end",
       "Hallo @YOURNAME,   \r\nkein Makro  \r\nEnde",
       "Hallo Hans Meier,\r\nkein Makro  \r\nEnde"},
      {"last line with a macro gets its end", "Task @TASK", "Task 3\r\n"},
      {"empty template", "", ""},
      {"long line without macro stays whole",
       std::string(1030, 'a') + "\r\n", std::string(1030, 'a') + "\r\n"},
      // The first 1023 characters are one line; the rest is read on.
      {"long line with macro is split",
       "@TASK" + std::string(1025, 'a') + "\r\n",
       "3" + std::string(1018, 'a') + "\r\n" + std::string(7, 'a') + "\r\n"},
      // Far more than goes out in one write.
      {"many lines", repeated("Zeile @TASK\r\n", 5000) + "Ende @TASK",
       repeated("Zeile 3\r\n", 5000) + "Ende 3\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer appends, so without this the previous row's text would stand in front. Removing a
    // file that is not there yet is no error.
    fs::remove(dir_ / "message.txt");
    EXPECT_EQ(copy(c.in), c.out);
  }
}

TEST_F(CopyTemplateTest, FailedWriteIsReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string in_path = (dir_ / "tmpl.txt").string();
  std::ofstream(in_path, std::ios::binary) << "Zeile\r\n";
  TextReader in;
  TextWriter out;
  ASSERT_TRUE(in.open(in_path));
  ASSERT_TRUE(out.open("/dev/full", OpenMode::kAppend));
  // The device opens but takes no bytes. The writer is not closed here, so copy_template itself
  // must notice the failed write before it returns.
  EXPECT_FALSE(copy_template(MacroTable{}, in, out));
}
