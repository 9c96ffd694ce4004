// Tests of an index set's lock and journal: a switch is whole, a stopped one is completed.
#include "common/host/set_switch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kSet = {"MAIN.IDX", "PATH.IDX", "DESC.IDX"};

// A process id that runs no more: a child that has ended and been reaped.
pid_t ended_process() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  waitpid(pid, &status, 0);
  return pid;
}

// A child that holds the directory locked (LOCK_SH or LOCK_EX) until it
// is ended.
class LockHolder {
 public:
  LockHolder(const fs::path& dir, int operation) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      char done = flock(fd, operation) == 0 ? 'y' : 'n';
      if (write(ready[1], &done, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char done = 'n';
    if (read(ready[0], &done, 1) != 1) done = 'n';
    locked_ = done == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~LockHolder() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

// The old set in the directory, and the temporaries of a new one made
// through ReplacementFile (not yet put in place).
struct NewSet {
  std::vector<std::unique_ptr<ReplacementFile>> files;
  std::vector<ReplacementFile*> order;  // the main index last
};

NewSet write_sets(const ScratchDir& scratch) {
  NewSet set;
  for (const std::string& name : kSet) scratch.write(name, "alt " + name);
  for (auto name = kSet.rbegin(); name != kSet.rend(); ++name) {
    auto file = std::make_unique<ReplacementFile>();
    EXPECT_TRUE(file->create_host(scratch.path(*name)));
    EXPECT_TRUE(file->file().write("neu " + *name));
    file->close();
    set.order.push_back(file.get());
    set.files.push_back(std::move(file));
  }
  return set;
}

void expect_set(const ScratchDir& scratch, const std::string& age) {
  for (const std::string& name : kSet) EXPECT_EQ(scratch.read(name), age + " " + name) << name;
}

std::string temporary_of(const ScratchDir& scratch, const std::string& name, pid_t pid) {
  return scratch.path("." + name + "." + std::to_string(pid) + "-0.tmp");
}

// A journal as a build writes it, over the given pairs of names.
std::string journal_bytes(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string bytes = "VKSJ1\n";
  for (const auto& [temporary, final_name] : pairs) {
    bytes += temporary + '\0' + final_name + '\0';
  }
  return bytes;
}

// The new set's temporaries left by a build killed after its journal was
// in place, with that journal.
void write_stopped_switch(const ScratchDir& scratch, pid_t dead) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto name = kSet.rbegin(); name != kSet.rend(); ++name) {
    scratch.write(*name, "alt " + *name);
    scratch.write("." + *name + "." + std::to_string(dead) + "-0.tmp", "neu " + *name);
    pairs.emplace_back(temporary_of(scratch, *name, dead), scratch.path(*name));
  }
  scratch.write("MAIN.IDX.jnl", journal_bytes(pairs));
}

}  // namespace

// A switch puts every file in place, the main index last, and leaves no
// journal and no temporary behind.
TEST(HostSetSwitchTest, SwitchPutsTheWholeSetInPlace) {
  ScratchDir scratch;
  NewSet set = write_sets(scratch);
  SwitchOutcome outcome = switch_set(scratch.path("MAIN.IDX"), set.order, 1000);
  EXPECT_EQ(outcome.result, SwitchResult::kSwitched);
  expect_set(scratch, "neu");
  EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));
}

// While another holds the set's lock, a switch changes nothing and gives
// kLocked: the temporaries are still the caller's to discard. A reader's
// shared lock does not keep another reader out.
TEST(HostSetSwitchTest, ALockHeldByAnotherKeepsTheOldSet) {
  ScratchDir scratch;
  {
    NewSet set = write_sets(scratch);
    LockHolder reader(scratch.dir(), LOCK_SH);
    ASSERT_TRUE(reader.locked());
    SetLock other(scratch.path("MAIN.IDX"));
    EXPECT_TRUE(other.take_for_reading(50));
    other.release();
    EXPECT_EQ(switch_set(scratch.path("MAIN.IDX"), set.order, 50).result, SwitchResult::kLocked);
    expect_set(scratch, "alt");
  }
  // The files discarded with their writers: only the old set is left.
  EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));

  LockHolder builder(scratch.dir(), LOCK_EX);
  ASSERT_TRUE(builder.locked());
  SetLock reader(scratch.path("MAIN.IDX"));
  EXPECT_FALSE(reader.take_for_reading(50));
}

// A switch stopped after some renames is completed by the next reader (the
// temporaries still there renamed in order, the journal removed) and by a
// build before it begins; without a journal nothing happens.
TEST(HostSetSwitchTest, AStoppedSwitchIsCompleted) {
  for (bool by_reader : {true, false}) {
    SCOPED_TRACE(by_reader ? "reader" : "build");
    ScratchDir scratch;
    const pid_t dead = ended_process();
    write_stopped_switch(scratch, dead);
    // The description index was put in place before the stop.
    fs::rename(temporary_of(scratch, "DESC.IDX", dead), scratch.path("DESC.IDX"));
    if (by_reader) {
      SetLock lock(scratch.path("MAIN.IDX"));
      EXPECT_TRUE(lock.take_for_reading(1000));
    } else {
      EXPECT_EQ(complete_left_switch(scratch.path("MAIN.IDX"), 1000), JournalCompletion::kCompleted);
    }
    expect_set(scratch, "neu");
    EXPECT_EQ(names_in(scratch.dir()), (std::vector<std::string>{"DESC.IDX", "MAIN.IDX", "PATH.IDX"}));
    EXPECT_EQ(complete_left_switch(scratch.path("MAIN.IDX"), 1000), JournalCompletion::kNone);
    EXPECT_EQ(complete_journal(scratch.path("MAIN.IDX")), JournalCompletion::kNone);
  }
}

// A journal that a build did not write is not followed: nothing is
// renamed, the journal stays, and a reader is told the set is not to be
// read.
TEST(HostSetSwitchTest, JournalsThatAreNotABuildsAreRefused) {
  ScratchDir probe;
  const pid_t dead = ended_process();
  const std::string main = probe.path("MAIN.IDX");
  const std::string ours = temporary_of(probe, "MAIN.IDX", dead);
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"another header", "VKSJ2\n" + ours + '\0' + main + '\0'},
      {"no pair", "VKSJ1\n"},
      {"a name without its pair", journal_bytes({{ours, main}}) + ours + '\0'},
      {"no end after the last name", journal_bytes({{ours, main}}).substr(0, 20 + ours.size())},
      {"a relative name", journal_bytes({{"." + ours.substr(ours.rfind('/')), "MAIN.IDX"}})},
      {"a file that is no temporary", journal_bytes({{probe.path("OTHER"), main}})},
      {"the temporary of another name", journal_bytes({{temporary_of(probe, "PATH.IDX", dead), main}})},
      {"a temporary in another directory",
       journal_bytes({{"/tmp/.MAIN.IDX." + std::to_string(dead) + "-0.tmp", main}})},
      {"too large", journal_bytes({{ours, main}}) + std::string(kMaxJournalBytes, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    scratch.write("MAIN.IDX", "alt");
    scratch.write(".MAIN.IDX." + std::to_string(dead) + "-0.tmp", "neu");
    scratch.write(".PATH.IDX." + std::to_string(dead) + "-0.tmp", "neu");
    scratch.write("OTHER", "neu");
    scratch.write("MAIN.IDX.jnl", c.bytes);
    EXPECT_EQ(complete_journal(main), JournalCompletion::kFailed);
    SetLock lock(main);
    EXPECT_FALSE(lock.take_for_reading(50));
    EXPECT_EQ(scratch.read("MAIN.IDX"), "alt");
    EXPECT_TRUE(fs::exists(scratch.path("MAIN.IDX.jnl")));
  }

  // Nor a journal that is a link to one that would be taken.
  ScratchDir scratch;
  scratch.write("MAIN.IDX", "alt");
  scratch.write(".MAIN.IDX." + std::to_string(dead) + "-0.tmp", "neu");
  scratch.write("real.jnl", journal_bytes({{ours, main}}));
  fs::create_symlink(scratch.path("real.jnl"), scratch.path("MAIN.IDX.jnl"));
  EXPECT_EQ(complete_journal(main), JournalCompletion::kFailed);
  EXPECT_EQ(scratch.read("MAIN.IDX"), "alt");
}

// Named scratch files of ended processes go; those of a running process,
// and names of another form, stay.
TEST(HostSetSwitchTest, StaleScratchFilesAreRemoved) {
  ScratchDir scratch;
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getppid());
  const std::vector<std::string> kept = {".scratch." + alive + "-1", ".scratch.x" + dead + "-1",
                                         ".scratch." + dead, "scratch." + dead + "-1", "NAME.IDX"};
  for (const std::string& name : kept) scratch.write(name, "x");
  scratch.write(".scratch." + dead + "-1", "x");
  scratch.write(".scratch." + dead + "-12", "x");
  remove_stale_scratch_files(scratch.dir().string());
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(scratch.dir()), expected);
}
