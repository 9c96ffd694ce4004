// The installed tree: programs, sample system and manual pages, and that they work.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "peer_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInstallLimitSeconds = 120;
constexpr int kRunLimitSeconds = 30;

bool executable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    BoundedResult installed = run_bounded(
        top_.path(), {find_program("cmake"), "--install", VARNEK_BUILD_DIR, "--prefix", prefix()},
        kInstallLimitSeconds);
    ASSERT_EQ(installed.exit_code, 0) << installed.output;
  }
  std::string prefix() const { return top_.sub("prefix"); }
  std::string installed(const std::string& relative) const { return prefix() + "/" + relative; }

  ShortDir top_;
};

TEST_F(InstalledTree, HoldsProgramsSamplesAndManPages) {
  for (const char* program : {"bin/varnek", "bin/tolvik", "bin/pktview"}) {
    EXPECT_TRUE(executable(installed(program))) << program;
  }
  for (const char* sample : {"varnek.cfg", "tolvik.cfg", "anruf.srf", "anruf.req",
                             "vorlagen/kopf.txt", "vorlagen/fuss.txt", "vorlagen/fehlt.txt",
                             "vorlagen/twit.txt", "vorlagen/langsam.txt", "vorlagen/sperre.txt",
                             "vorlagen/crazy.txt", "texte/regeln.txt", "dateien/texte/FILES.BBS"}) {
    EXPECT_TRUE(fs::is_regular_file(installed(std::string("share/varnek/") + sample))) << sample;
  }
  struct Page {
    const char* file;
    const char* title;
  };
  for (const Page& page : {Page{"share/man/man1/varnek.1", ".TH VARNEK 1"},
                           Page{"share/man/man1/tolvik.1", ".TH TOLVIK 1"}}) {
    std::string text = read_file(installed(page.file));
    EXPECT_EQ(text.find(page.title), 0u) << page.file;
    for (const char* section : {".SH SYNOPSIS", ".SH FILES", ".SH \"EXIT STATUS\""}) {
      EXPECT_NE(text.find(section), std::string::npos) << page.file << ": " << section;
    }
  }
}

// The installed sample system answers its sample call, and the installed
// printer shows the reply readably.
TEST_F(InstalledTree, SampleSystemAnswersItsSampleCall) {
  const std::string system = top_.sub("system");
  fs::copy(installed("share/varnek"), system, fs::copy_options::recursive);
  fs::create_directories(system + "/pakete");
  fs::create_directories(system + "/temp");

  BoundedResult built = run_bounded(system, {installed("bin/tolvik"), "-H"}, kRunLimitSeconds);
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output.find("???????"), std::string::npos) << built.output;

  BoundedResult call =
      run_bounded(system, {installed("bin/varnek"), "anruf.srf", "1"}, kRunLimitSeconds);
  ASSERT_EQ(call.exit_code, 0) << call.output;
  std::string list = read_file(system + "/anruf.rsp");
  ASSERT_EQ(list.compare(0, 1, "="), 0) << list;
  std::string reply = list.substr(1, list.find('\r') - 1);

  BoundedResult shown = run_bounded(system, {installed("bin/pktview"), reply}, kRunLimitSeconds);
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  for (const char* line :
       {"From     Hans Mueller (2:5020/2)\n", "To       Erika Test (2:5020/1)\n",
        "Subject  Dein Filerequest\n", "         ^AMSGID: 2:5020/2 ",
        "Deine Grenzen f\xC3\xBCr diesen Anruf:\n", "\xE2\x96\xA0 Dein Requestauftrag:\n",
        "INTERN.ZIP    Passwort fehlt oder ist falsch\n"}) {
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
  }
}

}  // namespace
