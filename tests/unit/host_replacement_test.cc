// Tests of files written beside the one they replace and renamed into place.
#include "common/host/replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// A process id that runs no more: a child that has ended and been reaped.
pid_t ended_process() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

}  // namespace

// Until it is put in place, the final name keeps its old bytes; the new
// bytes go to a temporary beside it, which then takes the name (with the
// old file's permissions). A temporary that is discarded, or whose writer
// goes, leaves the old file and nothing else.
TEST(HostReplacementTest, OldFileStaysUntilTheNewOneIsPutInPlace) {
  ScratchDir scratch;
  scratch.write("INDEX.DAT", "alt");
  ::chmod(scratch.path("INDEX.DAT").c_str(), 0640);
  {
    ReplacementFile file;
    ASSERT_TRUE(file.create(scratch.dos_text("index.dat")));
    EXPECT_EQ(file.final_path(), scratch.path("INDEX.DAT"));
    EXPECT_TRUE(file.file().write("neu"));
    file.close();
    EXPECT_EQ(scratch.read("INDEX.DAT"), "alt");
    std::vector<std::string> names = names_in(scratch.dir());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".INDEX.DAT." + std::to_string(getpid()) + "-", 0), 0u) << names[0];
    ASSERT_TRUE(file.put_in_place());
  }
  EXPECT_EQ(scratch.read("INDEX.DAT"), "neu");
  EXPECT_EQ(fs::status(scratch.path("INDEX.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"INDEX.DAT"}));

  for (bool explicitly : {true, false}) {
    SCOPED_TRACE(explicitly ? "discarded" : "writer gone");
    {
      ReplacementFile file;
      ASSERT_TRUE(file.create(scratch.path("INDEX.DAT")));
      EXPECT_TRUE(file.file().write("halb"));
      if (explicitly) file.discard();
    }
    EXPECT_EQ(scratch.read("INDEX.DAT"), "neu");
    EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"INDEX.DAT"}));
  }
}

TEST(HostReplacementTest, FinalNamesThatCannotBeReplaced) {
  ScratchDir scratch;
  fs::create_directory(scratch.dir() / "SUB");
  const std::string cases[] = {scratch.path("SUB"), scratch.path("MISSING/X.DAT"), "/dev/null",
                               "", scratch.path("SUB") + "/"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ReplacementFile file;
    EXPECT_FALSE(file.create(text));
    EXPECT_FALSE(file.put_in_place());
  }
  EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"SUB"}));
  EXPECT_TRUE(names_in(scratch.dir() / "SUB").empty());
}

// A temporary left by a process killed outright is removed by the next
// replacement of that name; one of a running process, one of another name
// and names not of the temporaries' form stay.
TEST(HostReplacementTest, TemporariesOfEndedProcessesAreRemoved) {
  ScratchDir scratch;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getppid());
  const std::vector<std::string> kept = {
      ".INDEX.DAT." + alive + "-0.tmp", ".OTHER.DAT." + dead + "-0.tmp",
      ".INDEX.DAT.x" + dead + "-0.tmp", ".INDEX.DAT." + dead + "-0.bak", "INDEX.DAT"};
  for (const std::string& name : kept) scratch.write(name, "x");
  scratch.write(".INDEX.DAT." + dead + "-0.tmp", "x");
  scratch.write(".INDEX.DAT." + dead + "-17.tmp", "x");
  ReplacementFile file;
  ASSERT_TRUE(file.create(scratch.path("INDEX.DAT")));
  ASSERT_TRUE(file.put_in_place());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(scratch.dir()), expected);
}
