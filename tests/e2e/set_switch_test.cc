// End-to-end: an index set switched as a whole, for calls during the switch and after a build stopped in it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;

// The renames of a build of the fixture's set: the journal, then the name,
// long-name, description and path index, and the main index last.
constexpr int kRenames = 6;
constexpr int kSetFiles = 5;
// How long the test holds one rename (microseconds): well within the wait
// of a call for the set's lock.
constexpr int kRenameDelay = 1500000;

const std::string kIndexKeys =
    "HDMAININDEX idx\\MAIN.IDX\r\nHDMAINPATHINDEX idx\\PATH.IDX\r\n"
    "HDMAINDESCINDEX idx\\DESC.IDX\r\nHDLONGINDEX idx\\LONG.IDX\r\n"
    "HDNAMEINDEX idx\\NAME.IDX\r\n";
// The old set names X.ZIP in A and Y.ZIP in B. The new one has an area
// before them and the two lists swapped, so that its path records and its
// main records both differ: a call that read the old main index with the
// new path index would list C/X.ZIP, one that read the new main index with
// the old path index would list none of them where they are.
const std::string kOldAreas = "HD A A a.bbs\r\nHD A B b.bbs\r\n";
const std::string kNewAreas = "HD A C c.bbs\r\nHD A B a.bbs\r\nHD A A b.bbs\r\n";
const std::vector<std::string> kOldAnswer = {"A/X.ZIP", "B/Y.ZIP"};
const std::vector<std::string> kNewAnswer = {"B/X.ZIP", "A/Y.ZIP"};
const std::vector<std::string> kSetNames = {"DESC.IDX", "LONG.IDX", "MAIN.IDX", "NAME.IDX",
                                            "PATH.IDX"};

// Whether /proc/locks shows an exclusive flock on the directory.
bool locked_exclusive(const std::string& dir) {
  struct stat info;
  if (stat(dir.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  const std::string inode = ":" + std::to_string(info.st_ino) + " ";
  while (std::getline(locks, line)) {
    if (line.find("FLOCK") != std::string::npos && line.find("WRITE") != std::string::npos &&
        line.find(inode) != std::string::npos) {
      return true;
    }
  }
  return false;
}

class SetSwitchE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"A", "B", "C"}) {
      for (const char* name : {"X.ZIP", "Y.ZIP"}) {
        s_.write(std::string(dir) + "/" + name, std::string(dir) + name);
      }
    }
    s_.write("a.bbs", "X.ZIP     Datei X\r\n");
    s_.write("b.bbs", "Y.ZIP     Datei Y\r\n");
    s_.write("c.bbs", "W.TXT     Sonst nichts\r\n");
    s_.make_dir("idx");
    s_.write("varnek.cfg",
             "PKTPATH PKT\r\nVNHEADER HEADER.TXT\r\nVNFOOTER FOOTER.TXT\r\n" + kIndexKeys +
                 "ADDRESS * 2:240/100\r\nPASSWORDFILE NEIN\r\nLOGFILE call.log\r\n");
    s_.write("HEADER.TXT", "KOPF\r\n");
    s_.write("FOOTER.TXT", "ENDE\r\n");
    s_.make_dir("PKT");
    s_.write("call.req", "X.ZIP\r\nY.ZIP\r\n");
    s_.write("call.srf", test_system::session_text(test_system::Caller{}));
  }

  void use_areas(const std::string& areas) { s_.write("tolvik.cfg", kIndexKeys + areas); }

  void build_old_set() {
    use_areas(kOldAreas);
    ASSERT_EQ(s_.tolvik({"-H"}).exit_code, 0);
    ASSERT_EQ(s_.list("idx"), kSetNames);
    use_areas(kNewAreas);
  }

  // The files a call listed after its packet, relative to the scratch
  // directory.
  std::vector<std::string> call() {
    ProgramResult r = s_.varnek({"call.srf", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out;
    return listed();
  }

  std::vector<std::string> listed() const {
    std::vector<std::string> names;
    const std::string root = fs::canonical(s_.dir()).string() + "/";
    std::vector<std::string> lines = split_lines(s_.read("call.rsp"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      names.push_back(line.rfind(root, 0) == 0 ? line.substr(root.size()) : line);
    }
    return names;
  }

  int temporaries() const {
    int count = 0;
    for (const std::string& name : s_.list("idx")) {
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") ++count;
    }
    return count;
  }

  // Waits (at most 30 seconds) until tolvik, held at its rename number
  // rename, is there: the set's lock taken, and the renames before it done.
  bool wait_for_rename(pid_t tolvik, int rename) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(tolvik, &status, WNOHANG) == tolvik) return false;
      bool journal = s_.exists("idx/MAIN.IDX.jnl");
      if (locked_exclusive(s_.path("idx")) &&
          (rename == 1 ? !journal : journal && temporaries() == kSetFiles - (rename - 2))) {
        return true;
      }
      usleep(1000);
    }
    return false;
  }

  Scratch s_;
};

// A call that comes while tolvik is in any of its renames waits for the
// switch and is served from the new set, whole.
TEST_F(SetSwitchE2E, ACallDuringEachRenameIsServedFromOneSet) {
  if (!strace_installed()) GTEST_SKIP() << "strace is not installed";
  for (int rename = 1; rename <= kRenames; ++rename) {
    SCOPED_TRACE("rename " + std::to_string(rename));
    build_old_set();
    ASSERT_EQ(call(), kOldAnswer);
    std::vector<std::string> argv = {"env"};
    for (std::string& arg : traced({"-e", "trace=rename", "-e",
                                    "inject=rename:delay_enter=" + std::to_string(kRenameDelay) +
                                        ":when=" + std::to_string(rename)},
                                   tolvik_path(), {"-H"})) {
      argv.push_back(std::move(arg));
    }
    pid_t tolvik = s_.start(argv, "tolvik.txt");
    ASSERT_TRUE(wait_for_rename(tolvik, rename)) << s_.read("tolvik.txt");
    EXPECT_EQ(call(), kNewAnswer);
    EXPECT_EQ(wait_for_exit(tolvik), 0) << s_.read("tolvik.txt");
    EXPECT_EQ(s_.list("idx"), kSetNames);
  }
}

// A build killed before any of its renames, outright or by SIGTERM (whose
// handler removes the temporaries it still owns), leaves the old set (it
// had not begun the switch) or the new one: the next call completes the
// switch that the journal names. The next build then leaves the set's
// files alone.
TEST_F(SetSwitchE2E, ABuildKilledBeforeEachRenameLeavesTheOldOrTheNewSet) {
  if (!strace_installed()) GTEST_SKIP() << "strace is not installed";
  for (int signal_number : {SIGKILL, SIGTERM}) {
    for (int rename = 1; rename <= kRenames; ++rename) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + ", rename " +
                   std::to_string(rename));
      build_old_set();
      ProgramResult r = s_.run(
          "env", traced({"-e", "trace=rename", "-e",
                         "inject=rename:signal=" + std::to_string(signal_number) +
                             ":when=" + std::to_string(rename)},
                        tolvik_path(), {"-H"}));
      EXPECT_EQ(r.exit_code, 128 + signal_number) << r.out << r.err;
      // Killed outright before the journal was in place: the old set, and
      // the new one's temporaries until the next build.
      bool old_set = signal_number == SIGKILL && rename == 1;
      EXPECT_EQ(call(), old_set ? kOldAnswer : kNewAnswer);
      EXPECT_FALSE(s_.exists("idx/MAIN.IDX.jnl"));
      if (!old_set) {
        EXPECT_EQ(s_.list("idx"), kSetNames);
      }
      ASSERT_EQ(s_.tolvik({"-H"}).exit_code, 0);
      EXPECT_EQ(s_.list("idx"), kSetNames);
      EXPECT_EQ(call(), kNewAnswer);
    }
  }
}

// The next build completes a stopped switch before anything else, even
// one that then fails (here: the directory of its path index is missing);
// it does not remove the temporaries the journal names as stale.
TEST_F(SetSwitchE2E, TheNextBuildCompletesAStoppedSwitchFirst) {
  if (!strace_installed()) GTEST_SKIP() << "strace is not installed";
  build_old_set();
  // Killed before the main index's rename: on disk the old main index
  // stands beside the new path index.
  ProgramResult r = s_.run(
      "env", traced({"-e", "trace=rename", "-e",
                     "inject=rename:signal=SIGKILL:when=" + std::to_string(kRenames)},
                    tolvik_path(), {"-H"}));
  ASSERT_EQ(r.exit_code, 128 + SIGKILL);
  ASSERT_TRUE(s_.exists("idx/MAIN.IDX.jnl"));
  ASSERT_EQ(temporaries(), 1);
  std::string config = s_.read("tolvik.cfg");
  s_.write("tolvik.cfg", std::string(config).replace(config.find("idx\\PATH.IDX"), 3, "neu"));
  r = s_.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Ist der Pfad angelegt"), std::string::npos) << r.out;
  EXPECT_EQ(s_.list("idx"), kSetNames);
  EXPECT_EQ(call(), kNewAnswer);
}

// A journal that no build wrote (its temporary is no temporary of the name
// it is to take) is not followed: the call ends as without a hard-disk
// index, with the set's own message; tolvik refuses to build over it. The
// files stay as they were.
TEST_F(SetSwitchE2E, AJournalThatCannotBeCompletedIsNeverRead) {
  build_old_set();
  const std::string idx = fs::canonical(s_.path("idx")).string();
  s_.write("idx/PLANTED", "fremd");
  s_.write("idx/MAIN.IDX.jnl", std::string("VKSJ1\n") + idx + "/PLANTED" + '\0' + idx +
                                   "/MAIN.IDX" + '\0');
  const std::string main_before = s_.read("idx/MAIN.IDX");

  ProgramResult r = s_.varnek({"call.srf", "1"});
  EXPECT_EQ(r.exit_code, 15);
  EXPECT_NE(r.out.find("\nErr: 32. Die Umstellung des Indexsatzes IDX\\MAIN.IDX ist nicht "
                       "abgeschlossen !\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(s_.read("CALL.LOG").find("Datei-Fehler-Nr: 32\r\n"), std::string::npos)
      << s_.read("CALL.LOG");

  r = s_.tolvik({"-H"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Err: Ich kann die Umstellung idx/MAIN.IDX.jnl nicht abschliessen !?!\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(s_.read("idx/MAIN.IDX"), main_before);
  EXPECT_EQ(s_.read("idx/PLANTED"), "fremd");
  EXPECT_TRUE(s_.exists("idx/MAIN.IDX.jnl"));
}

// A named scratch file of the name index that a killed build left (where
// the file system takes no file without a name) is removed by the next
// build; one of a running process stays.
TEST_F(SetSwitchE2E, ScratchFilesOfKilledBuildsAreRemoved) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(wait_for_exit(ended), 0);
  const std::string left = ".scratch." + std::to_string(ended) + "-1";
  const std::string running = ".scratch." + std::to_string(getpid()) + "-1";
  s_.write("idx/" + left, "x");
  s_.write("idx/" + running, "x");
  use_areas(kOldAreas);
  ASSERT_EQ(s_.tolvik({"-H"}).exit_code, 0);
  EXPECT_FALSE(s_.exists("idx/" + left));
  EXPECT_TRUE(s_.exists("idx/" + running));
}

}  // namespace
