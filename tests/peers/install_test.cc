// The installed tree: programs, sample system and manual pages, and that they work;
// an instrumented tree is never installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "peer_support.h"
#include "sample_call.h"

namespace {

namespace fs = std::filesystem;

constexpr int kInstallLimitSeconds = 120;

#ifndef VARNEK_INSTRUMENTED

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
                             "vorlagen/crazy.txt", "texte/regeln.txt", "dateien/texte/FILES.BBS",
                             "starter/de/varnek.cfg", "starter/en/tolvik.cfg"}) {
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
  EXPECT_EQ(read_file(installed("share/man/man1/pktview.1")).find(".TH PKTVIEW 1"), 0u);
}

// The installed sample system answers its sample call, and the installed
// printer shows the reply readably.
TEST_F(InstalledTree, SampleSystemAnswersItsSampleCall) {
  expect_sample_call_answered(installed("bin"), installed("share/varnek"), top_);
}

// The English sample system, installed beside the German one, answers its
// own sample call.
TEST_F(InstalledTree, EnglishSampleSystemAnswersItsSampleCall) {
  expect_english_sample_call_answered(installed("bin"), installed("share/varnek/en"), top_);
}

#else

// An instrumented tree refuses to be installed, so no sanitizer build ever
// lands in a prefix.
TEST(InstrumentedTree, IsNeverInstalled) {
  ShortDir top;
  BoundedResult installed = run_bounded(
      top.path(), {find_program("cmake"), "--install", VARNEK_BUILD_DIR, "--prefix", top.sub("p")},
      kInstallLimitSeconds);
  EXPECT_NE(installed.exit_code, 0);
  EXPECT_NE(installed.output.find("instrumented"), std::string::npos) << installed.output;
  EXPECT_FALSE(fs::exists(top.sub("p/bin/varnek")));
}

#endif

}  // namespace
