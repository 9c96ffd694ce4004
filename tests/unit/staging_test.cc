// Tests of CD file staging: the call's own directory, exclusive copies, failures, leftovers.
#include "varnek/requests/staging.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <string>
#include <vector>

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

namespace {

// A task's staging directory that is not ours, laid out with an empty
// directory of an ended call in it (in target, which the link points to).
class ForeignTaskDirTest : public StagingTest {
 protected:
  void SetUp() override {
    StagingTest::SetUp();
    task_ = dir_ / "TMP" / "1";
    pid_t ended = fork();
    if (ended == 0) _exit(0);
    waitpid(ended, nullptr, 0);
    ended_ = std::to_string(ended);
    fs::remove_all(task_);
    fs::create_directories(dir_ / "ELSEWHERE" / ended_);
  }
  // The directory made with the empty one in it becomes the task's.
  void plain_task_dir(fs::perms mode) {
    fs::rename(dir_ / "ELSEWHERE", task_);
    fs::permissions(task_, mode);
  }
  // Two CD files staged: both fail, the directory is named once, and
  // nothing below it is made or removed.
  void expect_not_used(const fs::path& target, const std::string& reason) {
    ::Run run;
    run.settings.tempdir = run_.settings.tempdir;
    std::string staged;
    testing::internal::CaptureStdout();
    bool first = stage_cd_file(run, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged);
    bool second = stage_cd_file(run, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    const std::string missing = "\nErr:     File " + run_.settings.tempdir + "\\" + own() +
                                "\\FOO.ZIP nicht vorhanden !\n";
    EXPECT_EQ(console, "\nErr:     Verzeichnis " + run_.settings.tempdir + " " + reason +
                           ", nicht benutzt !\n" + missing + missing);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target)) {
      names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{ended_});
    EXPECT_TRUE(run.staging_dir.empty());
  }

  fs::path task_;
  std::string ended_;
};

constexpr fs::perms kReadableByAll = fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec;

}  // namespace

// A link to a directory elsewhere is not followed.
TEST_F(ForeignTaskDirTest, ALinkIsNotUsed) {
  fs::create_directory_symlink(dir_ / "ELSEWHERE", task_);
  expect_not_used(dir_ / "ELSEWHERE", "ist ein Link");
}

// One that others may write into could be swapped after the call.
TEST_F(ForeignTaskDirTest, ADirectoryOthersMayWriteIntoIsNotUsed) {
  for (fs::perms mode : {fs::perms::all, fs::perms::owner_all | fs::perms::group_all,
                         kReadableByAll | fs::perms::others_write}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::remove_all(task_);
    fs::create_directories(dir_ / "ELSEWHERE" / ended_);
    plain_task_dir(mode);
    expect_not_used(task_, "ist f\x81r andere beschreibbar");
  }
}

TEST_F(ForeignTaskDirTest, AnotherUsersDirectoryIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  plain_task_dir(kReadableByAll);
  ASSERT_EQ(::chown(task_.c_str(), 65534, 65534), 0);
  expect_not_used(task_, "geh\x94rt einem anderen Benutzer");
}

// One of ours that only we may write into is used, whatever others may read.
TEST_F(StagingTest, ATaskDirectoryOfOursIsUsed) {
  const fs::path task = dir_ / "TMP" / "1";
  for (fs::perms mode : {fs::perms::owner_all, kReadableByAll}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(task, mode);
    ::Run run;
    run.settings.tempdir = run_.settings.tempdir;
    std::string staged;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(stage_cd_file(run, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    fs::remove_all(task / own());
  }
}

// Run as root, the task directory that root gave to the owner of TEMPDIR
// is used; one of another user than TEMPDIR's owner is not (above).
TEST_F(StagingTest, RunAsRootATaskDirectoryOfTempdirsOwnerIsUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  const fs::path task = dir_ / "TMP" / "1";
  ASSERT_EQ(::chown((dir_ / "TMP").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown(task.c_str(), 65534, 65534), 0);
  std::string staged;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(stage_cd_file(run_, (dir_ / "CD" / "FOO.ZIP").string(), "FOO.ZIP", staged));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
