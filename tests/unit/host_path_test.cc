// Tests of path text resolution against a scratch directory tree.
#include "common/host/path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch tree that is also the working directory while a test runs:
//   Abc/  aBC/  Data/readme.txt
class HostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("host_path_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "Data");
    fs::create_directory(root_ / "Abc");
    fs::create_directory(root_ / "aBC");
    std::ofstream(root_ / "Data" / "readme.txt") << "x";
    fs::current_path(root_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The scratch root written the way the system writes paths.
  std::string root_text() const {
    std::string text = "C:" + root_.string();
    for (char& c : text) {
      if (c == '/') c = '\\';
    }
    return text;
  }

  fs::path previous_;
  fs::path root_;
};

TEST_F(HostPathTest, ResolvesRelativeTexts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"C:", ""},
      {"ABC", "Abc"},  // two candidates: the first in byte order
      {"aBC", "aBC"},  // an exact name wins over the order
      {"abc", "Abc"},
      {"DATA\\README.TXT", "Data/readme.txt"},
      {"data/readme.TXT", "Data/readme.txt"},
      {"data\\\\/README.TXT", "Data/readme.txt"},
      {"D:data\\readme.txt", "Data/readme.txt"},
      {"DATA\\", "Data/"},
      {"DATA\\New.TXT", "Data/New.TXT"},
      {"DATA\\NewDir\\README.TXT", "Data/NewDir/README.TXT"},
      {"Missing\\\\Data\\x", "Missing/Data/x"},
      {"DATA\\README.TXT\\X", "Data/readme.txt/X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host_path(c.text), c.expected);
  }
}

TEST_F(HostPathTest, ResolvesAbsoluteTexts) {
  const std::string root = root_.string();
  EXPECT_EQ(host_path(root_text() + "\\DATA\\README.TXT"), root + "/Data/readme.txt");
  EXPECT_EQ(host_path(root + "//abc"), root + "/Abc");
  EXPECT_EQ(host_path(root_text() + "\\NEW\\FILE.PKT"), root + "/NEW/FILE.PKT");
  EXPECT_EQ(host_path("\\"), "/");
}

TEST_F(HostPathTest, AbsolutePathPrefixesTheWorkingDirectory) {
  const std::string cwd = fs::current_path().string();
  EXPECT_EQ(absolute_path("Data/readme.txt"), cwd + "/Data/readme.txt");
  EXPECT_EQ(absolute_path(host_path("data\\README.TXT")), cwd + "/Data/readme.txt");
  EXPECT_EQ(absolute_path("/var/spool/x"), "/var/spool/x");
}

}  // namespace

TEST_F(HostPathTest, SeesEntriesMadeAndRemovedAfterAnEarlierLookup) {
  EXPECT_EQ(host_path("DATA\\NEW.TXT"), "Data/NEW.TXT");  // kept as written
  std::ofstream(root_ / "Data" / "new.txt") << "x";
  EXPECT_EQ(host_path("DATA\\NEW.TXT"), "Data/new.txt");
  fs::remove(root_ / "Data" / "readme.txt");
  std::ofstream(root_ / "Data" / "ReadMe.txt") << "x";
  EXPECT_EQ(host_path("DATA\\README.TXT"), "Data/ReadMe.txt");
}

// A link to a directory is a directory on the way; a file is not, so the
// path below it stays as written and later sees the directory made there.
TEST_F(HostPathTest, LinksToDirectoriesLeadOnAndFilesDoNot) {
  fs::create_directories(root_ / "real" / "Inner");
  std::ofstream(root_ / "real" / "Inner" / "file.txt") << "x";
  fs::create_directory_symlink(root_ / "real", root_ / "Link");
  std::ofstream(root_ / "Plain") << "x";
  EXPECT_EQ(host_path("LINK\\INNER\\FILE.TXT"), "Link/Inner/file.txt");
  EXPECT_EQ(host_path("Link\\inner\\FILE.TXT"), "Link/Inner/file.txt");
  EXPECT_EQ(host_path("PLAIN\\SUB\\X.TXT"), "Plain/SUB/X.TXT");
  fs::remove(root_ / "Plain");
  fs::create_directories(root_ / "plain" / "sub");
  EXPECT_EQ(host_path("PLAIN\\SUB\\X.TXT"), "plain/sub/X.TXT");
}

TEST_F(HostPathTest, ResolvedDirectoriesAreKeptPerWorkingDirectory) {
  EXPECT_EQ(host_path("DATA\\README.TXT"), "Data/readme.txt");
  fs::create_directories(root_ / "other" / "data");
  std::ofstream(root_ / "other" / "data" / "README.txt") << "x";
  fs::current_path(root_ / "other");
  EXPECT_EQ(host_path("DATA\\README.TXT"), "data/README.txt");
  fs::current_path(root_);
  EXPECT_EQ(host_path("DATA\\README.TXT"), "Data/readme.txt");
  EXPECT_EQ(host_path(root_text() + "\\DATA\\README.TXT"),
            (root_ / "Data" / "readme.txt").string());
}

// A directory listed once is read again only when its time stamp moved, so
// that a stale index does not cost a reading per missing name. A time stamp
// from the last moments may not show a change yet: such a listing is read
// again for a name it lacks. The file is made and the directory's time put
// back, as a change within one step of the file system's clock would leave it.
TEST_F(HostPathTest, ListedDirectoryIsReadAgainOnlyWhenItChanged) {
  struct Case {
    const char* what;
    bool old_stamp;
    bool found_before_touch;
  };
  const Case cases[] = {
      {"settled time stamp", true, false},
      {"time stamp of a moment ago", false, true},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root_ / ("Area" + std::to_string(number++));
    fs::create_directory(dir);
    std::ofstream(dir / "other.txt") << "x";
    if (c.old_stamp) {
      fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
    const auto stamp = fs::last_write_time(dir);
    const std::string text = root_text() + "\\" + dir.filename().string() + "\\NEW.TXT";
    EXPECT_EQ(host_path(text), (dir / "NEW.TXT").string());  // kept as written

    std::ofstream(dir / "new.txt") << "x";
    fs::last_write_time(dir, stamp);
    EXPECT_EQ(host_path(text),
              (dir / (c.found_before_touch ? "new.txt" : "NEW.TXT")).string());

    fs::last_write_time(dir, stamp + std::chrono::seconds(1));
    EXPECT_EQ(host_path(text), (dir / "new.txt").string());
  }
}

// Directories kept from earlier lookups, under the text as written, under
// their names on the disk and as last components, give what a first
// lookup gives, in either order of the lookups: an exact name still wins
// over one kept for another case.
TEST_F(HostPathTest, KeptDirectoriesGiveWhatAFirstLookupGives) {
  const std::string root = root_.string();
  fs::create_directory(root_ / "Mixed");
  fs::create_directory(root_ / "mixed");
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ABC\\X", "Abc/X"},
      {"aBC\\X", "aBC/X"},
      {"MIXED\\X", "Mixed/X"},
      {"mixed\\X", "mixed/X"},
      {"MIXED", "Mixed"},
      {"mixed", "mixed"},
      {"Abc\\X", "Abc/X"},
      {"abc", "Abc"},
      {"aBC", "aBC"},
      {"DATA", "Data"},
      {"data\\", "Data/"},
      {"Data\\readme.txt", "Data/readme.txt"},
      {"DATA\\README.TXT", "Data/readme.txt"},
      {root_text() + "\\ABC\\Y", root + "/Abc/Y"},
      {root + "/aBC/y", root + "/aBC/y"},
      {root + "/Abc", root + "/Abc"},
      {root_text() + "\\DATA\\", root + "/Data/"},
  };
  for (bool reversed : {false, true}) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[reversed ? cases.size() - 1 - i : i];
      SCOPED_TRACE(c.text + (reversed ? " (reversed)" : ""));
      EXPECT_EQ(host_path(c.text), c.expected);
    }
  }
}

// A listing whose time stamp is old is trusted for the names it holds; an
// entry replaced or removed later moves the time stamp and is seen.
TEST_F(HostPathTest, SettledListingSeesEntriesReplacedAndRemoved) {
  const fs::path area = root_ / "Area";
  fs::create_directory(area);
  std::ofstream(area / "readme.txt") << "x";
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(area, old_stamp);
  EXPECT_EQ(host_path("AREA\\README.TXT"), "Area/readme.txt");
  EXPECT_EQ(host_path("AREA\\README.TXT"), "Area/readme.txt");

  fs::remove(area / "readme.txt");
  std::ofstream(area / "ReadMe.txt") << "x";
  EXPECT_EQ(host_path("AREA\\README.TXT"), "Area/ReadMe.txt");
  fs::remove(area / "ReadMe.txt");
  EXPECT_EQ(host_path("AREA\\README.TXT"), "Area/README.TXT");
}

// A settled listing answers for the names it holds without a look at the
// entry; where several names are equal ignoring case, the one written
// exactly still wins.
TEST_F(HostPathTest, SettledListingAnswersLikeTheDisk) {
  const fs::path area = root_ / "Twins";
  fs::create_directory(area);
  for (const char* name : {"Abc.txt", "abc.txt", "only.txt"}) std::ofstream(area / name) << "x";
  fs::last_write_time(area, fs::file_time_type::clock::now() - std::chrono::hours(1));
  const std::string dir = root_text() + "\\TWINS\\";
  const std::string host = (root_ / "Twins").string() + "/";
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"ABC.TXT", "Abc.txt"}, {"abc.txt", "abc.txt"},   {"Abc.txt", "Abc.txt"},
      {"aBc.TxT", "Abc.txt"}, {"ONLY.TXT", "only.txt"}, {"only.txt", "only.txt"},
      {"NONE.TXT", "NONE.TXT"},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round == 0 ? "" : " (listed before)"));
      EXPECT_EQ(host_path(dir + c.name), host + c.expected);
    }
  }
}

// A last component that is a file or a link is not kept as a directory:
// what is made under its name later is seen.
TEST_F(HostPathTest, OnlyDirectoriesAreKeptAsLastComponents) {
  const std::string root = root_.string();
  std::ofstream(root_ / "Plain") << "x";
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "Link");
  EXPECT_EQ(host_path(root_text() + "\\PLAIN"), root + "/Plain");
  EXPECT_EQ(host_path(root_text() + "\\LINK"), root + "/Link");
  fs::remove(root_ / "Plain");
  fs::create_directories(root_ / "plain" / "sub");
  fs::remove(root_ / "Link");
  fs::create_directory(root_ / "link");
  EXPECT_EQ(host_path(root_text() + "\\PLAIN\\SUB"), root + "/plain/sub");
  EXPECT_EQ(host_path(root_text() + "\\LINK"), root + "/link");
}

// What host_path gives, for texts whose last component is not there under
// the name written.
TEST_F(HostPathTest, NameMissingAsWrittenIsLookedForInOtherCases) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", ""},
      {"ABC", "Abc"},
      {"DATA\\README.TXT", "Data/readme.txt"},
      {"DATA\\NONE.TXT", "Data/NONE.TXT"},
      {"DATA\\", "Data/"},
      {"NONE\\README.TXT", "NONE/README.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host_path_other_case(c.text), c.expected);
    EXPECT_EQ(host_path(c.text), c.expected);
  }
}

// Names beyond ASCII are found by their characters in either coding, in a
// fresh listing and in a settled one: Bücher/Übersicht.txt written in
// UTF-8, K\x84se written in code page 437, Dup holding ä in both, and Box
// holding "├╝" in UTF-8.
TEST_F(HostPathTest, NamesBeyondAsciiAreFoundInEitherCoding) {
  fs::create_directories(root_ / "B\xC3\xBC" "cher");
  std::ofstream(root_ / "B\xC3\xBC" "cher" / "\xC3\x9C" "bersicht.txt") << "x";
  fs::create_directory(root_ / "K\x84se");
  fs::create_directory(root_ / "Dup");
  std::ofstream(root_ / "Dup" / "\xC3\xA4") << "x";
  std::ofstream(root_ / "Dup" / "\x84") << "x";
  fs::create_directory(root_ / "Box");
  std::ofstream(root_ / "Box" / "\xE2\x94\x9C\xE2\x95\x9D") << "x";
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"B\x9A" "CHER\\\x9A" "BERSICHT.TXT", "B\xC3\xBC" "cher/\xC3\x9C" "bersicht.txt"},
      {"b\x81" "cher/\x81" "bersicht.txt", "B\xC3\xBC" "cher/\xC3\x9C" "bersicht.txt"},
      {"B\xC3\xBC" "cher/\xC3\x9C" "bersicht.txt", "B\xC3\xBC" "cher/\xC3\x9C" "bersicht.txt"},
      {"B\x9A" "CHER\\NEU.TXT", "B\xC3\xBC" "cher/NEU.TXT"},
      {"B\x9A" "CHER\\\x9A" "BER.TXT", "B\xC3\xBC" "cher/\x9A" "BER.TXT"},
      {"K\x8E" "SE", "K\x84se"},
      {"K\xC3\x84" "SE\\", "K\x84se/"},
      {"DUP\\\x84", "Dup/\x84"},           // the name written exactly wins
      {"DUP\\\xC3\xA4", "Dup/\xC3\xA4"},
      {"DUP\\\x8E", "Dup/\x84"},           // else the first in byte order
      {"B\x82" "CHER", "B\x82" "CHER"},    // an other letter is no umlaut
      // Code page 437 bytes that read as UTF-8 too find their UTF-8 form.
      {"BOX\\\xC3\xBC", "Box/\xE2\x94\x9C\xE2\x95\x9D"},
  };
  for (bool settled : {false, true}) {
    if (settled) {
      const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(1);
      for (const char* dir : {"B\xC3\xBC" "cher", "K\x84se", "Dup", "Box", "."}) {
        fs::last_write_time(root_ / dir, old_stamp);
      }
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (settled ? " (settled)" : ""));
      EXPECT_EQ(host_path(c.text), c.expected);
      EXPECT_EQ(host_path(root_text() + "\\" + c.text), root_.string() + "/" + c.expected);
    }
  }
}
