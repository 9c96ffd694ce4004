// Tests of CD file staging: the call's own directory, exclusive copies, failures, leftovers.
#include "varnek/requests/staging.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

class StagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    fs::create_directories(dir_ / "TMP" / "1");
    fs::create_directories(dir_ / "CD");
    scratch_.write("CD/FOO.ZIP", "CD BYTES");
    run_.settings.tempdir = (dir_ / "TMP").string() + "\\1";
    open_log(run_, (dir_ / "varnek.log").string());
  }
  void TearDown() override { close_log(run_); }

  std::string own(const std::string& suffix = "") const {
    return std::to_string(getpid()) + suffix;
  }
  // Stages CD/FOO.ZIP; the console it wrote is kept in console_.
  bool stage(std::string& staged) {
    testing::internal::CaptureStdout();
    bool done = stage_cd_file(run_, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged);
    console_ = testing::internal::GetCapturedStdout();
    return done;
  }
  std::string log() {
    close_log(run_);
    return read_bytes(dir_ / "varnek.log");
  }

  ScratchDir scratch_;
  fs::path dir_;
  ::Run run_;
  std::string console_;
};

}  // namespace

TEST(StagingNames, OwnerOfAStagingDirectory) {
  struct Case {
    const char* name;
    int64_t owner;
  } cases[] = {
      {"4242", 4242}, {"4242.3", 4242}, {"4242.", 0}, {"4242.x", 0},
      {"x4242", 0},   {"", 0},          {"CD.ZIP", 0}, {"1234567890123456789", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(staging_owner(c.name), c.owner);
  }
}

TEST_F(StagingTest, CopiesIntoTheCallsOwnDirectoryNeverThroughALink) {
  // The directory this process would take first is held by a link to a
  // directory elsewhere: it is passed over and nothing goes there.
  fs::create_directories(dir_ / "ELSEWHERE");
  fs::create_directory_symlink(dir_ / "ELSEWHERE", dir_ / "TMP" / "1" / own());
  std::string staged;
  ASSERT_TRUE(stage(staged));
  EXPECT_EQ(staged, run_.settings.tempdir + "\\" + own(".1") + "\\FOO.ZIP");
  EXPECT_EQ(read_bytes(dir_ / "TMP" / "1" / own(".1") / "FOO.ZIP"), "CD BYTES");
  EXPECT_TRUE(fs::is_empty(dir_ / "ELSEWHERE"));
  EXPECT_EQ(fs::status(dir_ / "TMP" / "1" / own(".1")).permissions() & fs::perms::all,
            fs::perms::owner_all);
  // A second file of the same name in this call gets a directory of its own.
  std::string second;
  ASSERT_TRUE(stage(second));
  EXPECT_EQ(second, run_.settings.tempdir + "\\" + own(".2") + "\\FOO.ZIP");
  EXPECT_EQ(console_, "");
}

TEST_F(StagingTest, ACopyThatCannotBeMadeIsReportedWithItsPath) {
  fs::remove_all(dir_ / "TMP");
  std::string staged;
  EXPECT_FALSE(stage(staged));
  const std::string expected = run_.settings.tempdir + "\\" + own() + "\\FOO.ZIP";
  EXPECT_EQ(staged, expected);
  EXPECT_EQ(console_, "\nErr:     File " + expected + " nicht vorhanden !\n");
  std::string text = log();
  EXPECT_NE(text.find(" - (Fehlt) " + expected + "\r\n"), std::string::npos) << text;
}

TEST_F(StagingTest, ACopyThatFailsHalfWayLeavesNothing) {
  // The copy runs in a child whose files may not grow beyond 4 bytes.
  close_log(run_);
  pid_t child = fork();
  if (child == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
    struct rlimit limit = {4, 4};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string staged;
    _exit(stage_cd_file(run_, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Neither the partial copy nor the call's directory stays.
  EXPECT_TRUE(fs::is_empty(dir_ / "TMP" / "1"));
}

TEST_F(StagingTest, EmptyDirectoriesOfEndedCallsAreRemovedAtTheFirstCopy) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  waitpid(ended, nullptr, 0);
  const fs::path task = dir_ / "TMP" / "1";
  struct Entry {
    std::string name;
    bool with_file;
    bool stays;
  } entries[] = {
      {std::to_string(ended), false, false},
      {std::to_string(ended) + ".2", false, false},
      {std::to_string(ended) + ".3", true, true},       // not yet sent
      {std::to_string(getppid()), false, true},         // a call still running
      {"KEEP", false, true},                            // not made by a call
  };
  for (const Entry& e : entries) {
    fs::create_directories(task / e.name);
    if (e.with_file) scratch_.write("TMP/1/" + e.name + "/BAR.ZIP", "x");
  }
  std::string staged;
  ASSERT_TRUE(stage(staged));
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(fs::exists(task / e.name), e.stays);
  }
  EXPECT_TRUE(fs::exists(task / own() / "FOO.ZIP"));
}
