// The Debian package: built, its files and control data, unpacked and answering a call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "peer_support.h"
#include "sample_call.h"

#ifdef VARNEK_PACKAGE_DIR

namespace {

namespace fs = std::filesystem;

// Builds the package once for the suite, then examines it with dpkg-deb by listing it, reading its
// control fields and unpacking it. SetUpTestSuite leaves the tool path, the package path and the
// build output in static members, and SetUp turns them into a skip or a failure before a test body
// starts. A test that needs files unpacks them into its own scratch directory, so no test relies
// on another having run. Two of these tests hand the unpacked program and example paths to the
// shared call helpers.
constexpr int kPackageLimitSeconds = 300;
constexpr int kToolLimitSeconds = 30;

// The paths of a dpkg-deb -c listing ("./usr/bin/varnek"), in order.
std::vector<std::string> listed_paths(const std::string& listing) {
  std::vector<std::string> paths;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // The columns before the name hold mode, owner, size and time, so " ./" marks where the path
    // begins. For "-rwxr-xr-x root/root 512 ... ./usr/bin/varnek" the copy from at + 1 is
    // "./usr/bin/varnek". Lines without the mark are dropped.
    std::size_t at = line.find(" ./");
    if (at != std::string::npos) paths.push_back(line.substr(at + 1));
  }
  return paths;
}

std::string upper(std::string text) {
  // The cast to unsigned char comes first because toupper is undefined for negative values other
  // than EOF, which a plain char above 0x7F can be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class DebianPackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dpkg_deb_ = find_program("dpkg-deb");
    // Without the tool nothing is built and deb_ stays empty; SetUp then skips each test.
    if (dpkg_deb_.empty()) return;
    BoundedResult built =
        run_bounded(VARNEK_BUILD_DIR, {find_program("cmake"), "--build", VARNEK_BUILD_DIR,
                                       "--target", "package"},
                    kPackageLimitSeconds);
    build_output_ = built.output;
    // With the error code a missing package directory gives an empty loop instead of an exception.
    // deb_ stays empty, and SetUp reports that together with the build output.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(VARNEK_PACKAGE_DIR, ec)) {
      if (entry.path().extension() == ".deb") deb_ = entry.path().string();
    }
  }
  void SetUp() override {
    // This has to come before the check of deb_: without dpkg-deb that path is empty too, and the
    // test would fail instead of being skipped. Both the skip and a fatal failure here keep the
    // test body from running.
    if (dpkg_deb_.empty()) GTEST_SKIP() << "dpkg-deb is not installed";
    ASSERT_FALSE(deb_.empty()) << build_output_;
  }
  BoundedResult gunzip(const std::string& path) const {
    // -dc writes to standard output and leaves the .gz file as it is. Standard error lands in the
    // same output, so a gzip error shows up where the text was expected.
    return run_bounded(top_.path(), {find_program("gzip"), "-dc", path}, kToolLimitSeconds);
  }
  BoundedResult dpkg_deb(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {dpkg_deb_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_bounded(top_.path(), argv, kToolLimitSeconds);
  }

  // Static because googletest makes a new fixture object for each test, while the package is built
  // only once. top_ is an ordinary member and is therefore fresh in each test.
  static std::string dpkg_deb_;
  static std::string deb_;
  static std::string build_output_;
  ShortDir top_;
};

std::string DebianPackage::dpkg_deb_;
std::string DebianPackage::deb_;
std::string DebianPackage::build_output_;

TEST_F(DebianPackage, HoldsProgramsManPagesAndExamplesOnly) {
  BoundedResult listing = dpkg_deb({"-c", deb_});
  ASSERT_EQ(listing.exit_code, 0) << listing.output;
  std::vector<std::string> paths = listed_paths(listing.output);
  for (const char* path :
       {"./usr/bin/varnek", "./usr/bin/tolvik", "./usr/bin/pktview",
        "./usr/share/man/man1/varnek.1.gz", "./usr/share/man/man1/tolvik.1.gz",
        "./usr/share/man/man1/pktview.1.gz", "./usr/share/doc/varnek/copyright",
        "./usr/share/doc/varnek/changelog.gz",
        "./usr/share/doc/varnek/examples/varnek.cfg", "./usr/share/doc/varnek/examples/tolvik.cfg",
        "./usr/share/doc/varnek/examples/anruf.srf", "./usr/share/doc/varnek/examples/vorlagen/kopf.txt",
        "./usr/share/doc/varnek/examples/dateien/texte/FILES.BBS",
        "./usr/share/doc/varnek/examples/starter/de/varnek.cfg",
        "./usr/share/doc/varnek/examples/starter/de/tolvik.cfg",
        "./usr/share/doc/varnek/examples/starter/de/vorlagen/kopf.txt",
        "./usr/share/doc/varnek/examples/starter/en/varnek.cfg",
        "./usr/share/doc/varnek/examples/starter/en/tolvik.cfg",
        "./usr/share/doc/varnek/examples/starter/en/templates/header.txt",
        "./usr/share/doc/varnek/examples/packaging/logrotate/varnek",
        "./usr/share/doc/varnek/examples/packaging/systemd/varnek-index.service",
        "./usr/share/doc/varnek/examples/packaging/systemd/varnek-index.timer",
        "./usr/share/doc/varnek/examples/packaging/binkd/README.binkd-service"}) {
    // Paths are compared whole, with the leading "./" that listed_paths keeps.
    EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
  }
  // Nothing of the plain install layout, nothing elsewhere.
  for (const std::string& path : paths) {
    // The parent directories must match exactly, while the three package directories match as
    // prefixes. So "./usr/share/locale/" fails, but a new file below "./usr/share/doc/varnek/"
    // passes without a change here.
    bool known = path == "./usr/" || path == "./usr/share/" || path == "./usr/share/doc/" ||
                 path == "./usr/share/man/" || path.starts_with("./usr/bin/") ||
                 path.starts_with("./usr/share/man/man1/") ||
                 path.starts_with("./usr/share/doc/varnek/");
    EXPECT_TRUE(known) << path;
    // The directory's own entry ends in "/" and is exempt; an uncompressed "varnek.1" would fail.
    if (path.starts_with("./usr/share/man/man1/") && path.back() != '/') {
      EXPECT_TRUE(path.ends_with(".1.gz")) << path;
    }
  }
}

TEST_F(DebianPackage, ControlDataNamesPackageAndDependencies) {
  struct Field {
    const char* name;
    const char* value_start;
  } fields[] = {
      {"Package", "varnek"},   {"Version", "1.02"},   {"Section", "comm"},
      {"Suggests", "binkd"},   {"Depends", "libc6"},  {"Maintainer", VARNEK_MAINTAINER},
      {"Description", "FidoNet file requests for binkd"},
  };
  for (const Field& field : fields) {
    SCOPED_TRACE(field.name);
    BoundedResult shown = dpkg_deb({"-f", deb_, field.name});
    ASSERT_EQ(shown.exit_code, 0) << shown.output;
    EXPECT_FALSE(shown.output.empty());
    // Asked for a single field, dpkg-deb prints the value without the field name. rfind with
    // position 0 can match only at the start, so this is a prefix test: "libc6 (>= 2)" satisfies
    // "libc6".
    EXPECT_EQ(shown.output.rfind(field.value_start, 0), 0u) << shown.output;
  }
  BoundedResult description = dpkg_deb({"-f", deb_, "Description"});
  // Continuation lines of a control field begin with a space, so the newline and space place this
  // text at the start of a line after the synopsis.
  EXPECT_NE(description.output.find("\n A file-request service for a FidoNet node"),
            std::string::npos)
      << description.output;
  BoundedResult info = dpkg_deb({"-I", deb_});
  ASSERT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find(" Architecture: "), std::string::npos) << info.output;
}

// The unpacked programs answer the sample call of the unpacked examples;
// the manual pages unpack to pages.
TEST_F(DebianPackage, UnpackedProgramsAnswerTheSampleCall) {
  const std::string root = top_.sub("root");
  BoundedResult unpacked = dpkg_deb({"-x", deb_, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
  for (const char* program : {"varnek", "tolvik", "pktview"}) {
    EXPECT_TRUE(executable(root + "/usr/bin/" + program)) << program;
  }
  for (const char* page : {"varnek", "tolvik", "pktview"}) {
    BoundedResult text = gunzip(root + "/usr/share/man/man1/" + page + ".1.gz");
    std::string title = ".TH " + upper(page) + " 1";
    // A failed gunzip is caught here as well, since its output would not start with the title. For
    // "varnek" the title is ".TH VARNEK 1".
    EXPECT_EQ(text.output.rfind(title, 0), 0u) << text.output.substr(0, 80);
  }
  std::string examples = root + "/usr/share/doc/varnek/examples";
  fs::remove_all(examples + "/packaging");  // the operations examples are no part of a system
  // Both helpers may share top_ because they copy into different directories below it, "system"
  // and "english".
  expect_sample_call_answered(root + "/usr/bin", examples, top_);
  expect_english_sample_call_answered(root + "/usr/bin", examples + "/en", top_);
}

// The copyright file in the machine-readable form, the changelog in
// Debian's form signed by the maintainer, and lintian finds no error.
TEST_F(DebianPackage, CopyrightChangelogAndLintian) {
  const std::string root = top_.sub("root");
  BoundedResult unpacked = dpkg_deb({"-x", deb_, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
  const std::string doc = root + "/usr/share/doc/varnek";
  std::string copyright = read_file(doc + "/copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u)
      << copyright;
  // The leading newline ties a field to the start of a line. It can be required here because the
  // Format line, checked above, comes first.
  for (const char* field : {"\nUpstream-Name: varnek\n", "\nFiles: *\n", "\nCopyright: ",
                            "\nLicense: "}) {
    EXPECT_NE(copyright.find(field), std::string::npos) << field;
  }
  BoundedResult changelog = gunzip(doc + "/changelog.gz");
  ASSERT_EQ(changelog.exit_code, 0) << changelog.output;
  EXPECT_EQ(changelog.output.rfind("varnek (1.02) unstable; urgency=medium\n", 0), 0u)
      << changelog.output;
  // In a Debian changelog the signature line starts with " -- ", and two spaces separate the
  // maintainer from the date, so the maintainer text must match completely.
  EXPECT_NE(changelog.output.find(std::string("\n -- ") + VARNEK_MAINTAINER + "  "),
            std::string::npos)
      << changelog.output;

  std::string lintian = find_program("lintian");
  if (lintian.empty()) GTEST_SKIP() << "lintian is not installed";
  BoundedResult checked = run_bounded(top_.path(), {lintian, deb_}, kPackageLimitSeconds);
  // Two searches are needed: "\nE: " finds an error on any line but the first, and the prefix test
  // below covers the first. Warnings do not fail the test.
  EXPECT_EQ(checked.output.find("\nE: "), std::string::npos) << checked.output;
  EXPECT_NE(checked.output.rfind("E: ", 0), 0u) << checked.output;
}

// The starter configurations of the unpacked examples, moved into a
// scratch node, answer a call with the unpacked programs.
TEST_F(DebianPackage, UnpackedStarterConfigurationsAnswerACall) {
  const std::string root = top_.sub("root");
  BoundedResult unpacked = dpkg_deb({"-x", deb_, root});
  ASSERT_EQ(unpacked.exit_code, 0) << unpacked.output;
  // The language also names the directory under starter/ and the scratch node, so it must match
  // the installed directory name.
  const StarterTexts starters[] = {
      {"de", "From     Vorname Nachname (2:5047/999)\n", "Hallo Erika Test,\n",
       "NIX.ZIP       nicht gefunden\n"},
      {"en", "From     Firstname Lastname (2:5047/999)\n", "Hello Erika Test,\n",
       "NIX.ZIP       not found\n"},
  };
  for (const StarterTexts& starter : starters) {
    SCOPED_TRACE(starter.language);
    // A fatal assertion in the helper returns only from the helper, so the second language is
    // still tried after the first one fails.
    expect_starter_call_answered(
        root + "/usr/bin",
        root + "/usr/share/doc/varnek/examples/starter/" + starter.language, starter, top_);
  }
}

}  // namespace

#endif
