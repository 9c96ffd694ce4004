// Tests of the wildcard directory search and of creating directories.
#include "common/host/dir_search.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files/ holds ALPHA.TXT, alpha.txt, beta.doc, gamma1.txt, README, a dot
// file .hidden.txt and a subdirectory sub.txt.
class HostDirSearchTest : public ::testing::Test {
 protected:
  // Each test gets its own tree, because the fixture is built anew per test and the random suffix
  // keeps runs going on at the same time apart.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("host_dir_search_test_" + std::to_string(std::random_device{}()));
    // Makes the root, Files and sub.txt in one call. The directory's name fits *.TXT, so the
    // pattern cases also show that directories are left out.
    fs::create_directories(root_ / "Files" / "sub.txt");
    for (const char* name :
         {"ALPHA.TXT", "alpha.txt", "beta.doc", "gamma1.txt", "README", ".hidden.txt"}) {
      // Each file holds its own name as content, so its size is the length of the name: README has
      // 6 bytes, which the size test relies on.
      std::ofstream(root_ / "Files" / name) << name;
    }
  }
  void TearDown() override {
    // With an error code remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The directory written the way the system writes paths.
  std::string files_text() const {
    // The disk has Files, the text says FILES, so every search through it also needs the directory
    // found in another case. The closing backslash lets a test append its pattern directly.
    std::string text = "C:" + root_.string() + "\\FILES\\";
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }
  static std::vector<std::string> names(const std::vector<FoundFile>& found) {
    std::vector<std::string> result;
    for (const FoundFile& file : found) result.push_back(file.name);
    return result;
  }

  fs::path root_;
};

TEST_F(HostDirSearchTest, MatchesPatternsIgnoringCase) {
  using Names = std::vector<std::string>;
  // The order counts in the comparison: README comes last, where plain byte order would put it
  // before alpha.txt.
  const Names all = {"ALPHA.TXT", "alpha.txt", "beta.doc", "gamma1.txt", "README"};
  struct Case {
    const char* pattern;
    Names expected;
  };
  const Case cases[] = {
      {"*.*", all},
      {"*", all},
      {"*.TXT", {"ALPHA.TXT", "alpha.txt", "gamma1.txt"}},
      {"GAMMA?.TXT", {"gamma1.txt"}},
      {"GAMMA??.TXT", {}},
      {"?EADME", {"README"}},
      {"readme.*", {"README"}},
      {"*DOC.*", {}},  // without ".*" only for names without a dot
      {"*M*.*", {"gamma1.txt", "README"}},
      {"B*.D?C", {"beta.doc"}},
      {"SUB.TXT", {}},
      {"*HIDDEN*", {}},
      {"README.TXT", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(names(find_files(files_text() + c.pattern)), c.expected);
  }
}

// Names beyond ASCII match by their characters in either coding: a UTF-8
// directory "Bücher" holds Übersicht.txt and Café.txt in UTF-8 and
// Ärger.doc in code page 437; each is given in code page 437 as well.
TEST_F(HostDirSearchTest, MatchesNamesBeyondAsciiInEitherCoding) {
  using Names = std::vector<std::string>;
  const fs::path dir = root_ / "B\xC3\xBC" "cher";
  fs::create_directory(dir);
  const std::string uebersicht = "\xC3\x9C" "bersicht.txt";
  const std::string cafe = "Caf\xC3\xA9.txt";
  const std::string aerger = "\x8E" "rger.doc";
  for (const std::string& name : {uebersicht, cafe, aerger}) std::ofstream(dir / name) << "x";
  struct Case {
    const char* pattern;
    Names expected;
  };
  const Case cases[] = {
      {"*.*", {cafe, aerger, uebersicht}},
      {"\x9A" "BER*", {uebersicht}},
      {"\xC3\xBC" "ber*", {uebersicht}},   // the pattern in UTF-8
      {"?BERSICHT.TXT", {uebersicht}},       // "?" is one character, not one byte
      {"??BERSICHT.TXT", {}},
      {"\x84" "RGER.*", {aerger}},
      {"caf\x82.txt", {cafe}},
      {"CAF\x90.TXT", {}},                  // é has no upper case here
      {"*\x81*", {uebersicht}},
      {"*\x94*", {}},
  };
  const std::string text = "C:" + root_.string() + "\\B\x9A" "CHER\\";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(names(find_files(text + c.pattern)), c.expected);
  }
  Names text_names;
  for (const FoundFile& file : find_files(text + "*")) text_names.push_back(file.text_name);
  EXPECT_EQ(text_names, (Names{"Caf\x82.txt", aerger, "\x9A" "bersicht.txt"}));
}

// A name with a line end or another control character, as an uploader can
// make it, is never found: it would add a line to the response list.
TEST_F(HostDirSearchTest, NamesWithControlCharactersAreNeverFound) {
  for (const char* name : {"EVIL\n+ETC.TXT", "TAB\tNAME.TXT", "CR\rX.TXT", "DEL\x7f.TXT"}) {
    std::ofstream(root_ / "Files" / name) << name;
  }
  EXPECT_EQ(names(find_files(files_text() + "*")),
            (std::vector<std::string>{"ALPHA.TXT", "alpha.txt", "beta.doc", "gamma1.txt",
                                      "README"}));
}

TEST_F(HostDirSearchTest, ReportsSizeAndLocalWriteTime) {
  const int64_t epoch = 1'000'000'000;
  // file_clock may count from another epoch than the system clock, so the Unix seconds are
  // converted first.
  fs::last_write_time(root_ / "Files" / "README",
                      std::chrono::file_clock::from_sys(
                          std::chrono::sys_seconds(std::chrono::seconds(epoch))));
  std::vector<FoundFile> found = find_files(files_text() + "READ*");
  // Stops the test here on a wrong count, since found[0] below needs an element.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 6);
  // Converting the same second with local_time_of keeps the test independent of the machine's time
  // zone.
  const LocalTime expected = local_time_of(epoch);
  EXPECT_EQ(found[0].written.year, expected.year);
  EXPECT_EQ(found[0].written.day, expected.day);
  EXPECT_EQ(found[0].written.hour, expected.hour);
  EXPECT_EQ(found[0].written.second, expected.second);
}

TEST_F(HostDirSearchTest, MissingDirectoryFindsNothing) {
  EXPECT_TRUE(find_files(files_text() + "NOWHERE\\*.*").empty());
}

TEST(HostDirSearch, HasWildcardLooksAtTheLastComponent) {
  struct Case {
    const char* text;
    bool expected;
  };
  // Only the part after the last separator or the drive colon decides: the star in DIR* belongs to
  // a directory, so that text gives false.
  const Case cases[] = {
      {"C:\\FILES\\*.ZIP", true}, {"A?B", true},       {"C:*.*", true},
      {"DIR*\\FILE.TXT", false},  {"PLAIN.TXT", false}, {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_wildcard(c.text), c.expected);
  }
}

TEST_F(HostDirSearchTest, MakesOneDirectoryLevel) {
  // Keeps its forward slashes and has no drive letter, so the texts below mix both separators.
  const std::string base = root_.string();
  EXPECT_TRUE(make_directory(base + "\\Temp1"));
  EXPECT_TRUE(fs::is_directory(root_ / "Temp1"));
  EXPECT_FALSE(make_directory(base + "\\TEMP1"));  // exists under another case
  EXPECT_FALSE(make_directory(base + "\\NO\\SUCH"));
  // The failed call must not leave the missing parent behind.
  EXPECT_FALSE(fs::exists(root_ / "NO"));
}

}  // namespace
