// End-to-end: calls served while tolvik rebuilds the index set they read.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTasks = 8;
constexpr int kAreaFiles = 30;
// Entries of the long list: enough that reading it takes a good part of a
// second, so tolvik can be caught while it reads.
constexpr int kLongListEntries = 500000;

std::string area_file(int number) { return "F" + std::to_string(number) + ".ZIP"; }

// Whether the process holds the file open.
bool holds_open(pid_t pid, const std::string& path) {
  std::error_code ec;
  const std::string wanted = fs::canonical(path, ec).string();
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link_ec;
    if (fs::read_symlink(fd.path(), link_ec).string() == wanted) return true;
  }
  return false;
}

// An area AREA of kAreaFiles files with its list, tolvik.cfg and varnek.cfg
// over one index set in idx, and a session per task that asks for *.ZIP.
class IndexRebuildE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string list;
    for (int number = 0; number < kAreaFiles; ++number) {
      s_.write("AREA/" + area_file(number), std::string(10 + number, 'x'));
      list += area_file(number) + "     Datei " + std::to_string(number) + "\r\n";
    }
    s_.write("AREA/FILES.BBS", list);
    s_.make_dir("idx");
    tolvik_config_ =
        "HDMAININDEX idx\\MAIN.IDX\r\nHDMAINPATHINDEX idx\\PATH.IDX\r\n"
        "HDMAINDESCINDEX idx\\DESC.IDX\r\nHD A AREA AREA\\FILES.BBS\r\n";
    s_.write("tolvik.cfg", tolvik_config_);
    test_system::MinimalSystem system;
    system.files.log.clear();
    system.files.main_index = "idx\\MAIN.IDX";
    system.files.path_index = "idx\\PATH.IDX";
    system.files.desc_index = "idx\\DESC.IDX";
    system.sysop.clear();
    system.config = "KLIMITFILES * 1000\r\nKLIMITKILOBYTE * 100000\r\nKLIMITMINUTEN * 1000\r\n";
    system.footer_text = "ENDE @ESFILES\r\n";
    system.empty_index_set = false;  // tolvik builds it
    test_system::write_system(s_, system);
    for (int task = 1; task <= kTasks; ++task) {
      std::string n = std::to_string(task);
      s_.write("call" + n + ".req", "*.ZIP\r\n");
      test_system::Caller caller;
      caller.request_list = "call" + n + ".req";
      caller.response_list = "call" + n + ".rsp";
      s_.write("call" + n + ".srf", test_system::session_text(caller));
    }
    ASSERT_EQ(s_.tolvik({"-H"}).exit_code, 0);
  }

  // The files a call of the task listed after its packet, relative to the
  // scratch directory.
  std::vector<std::string> listed(int task) const {
    std::vector<std::string> names;
    const std::string root = fs::canonical(s_.dir()).string() + "/";
    std::vector<std::string> lines = split_lines(s_.read("call" + std::to_string(task) + ".rsp"));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      std::string line = lines[i];
      if (!line.empty() && line.back() == '\r') line.pop_back();
      names.push_back(line.rfind(root, 0) == 0 ? line.substr(root.size()) : line);
    }
    return names;
  }

  std::vector<std::string> area_files(const std::vector<std::string>& more = {}) const {
    std::vector<std::string> names;
    for (int number = 0; number < kAreaFiles; ++number) names.push_back("AREA/" + area_file(number));
    names.insert(names.end(), more.begin(), more.end());
    return names;
  }

  // Runs one call of each task at the same time and checks what each listed.
  void serve_round(const std::vector<std::string>& expected) {
    std::vector<pid_t> calls;
    for (int task = 1; task <= kTasks; ++task) {
      std::string n = std::to_string(task);
      calls.push_back(s_.start({varnek_path(), "call" + n + ".srf", n}, "out" + n + ".txt"));
    }
    for (int task = 1; task <= kTasks; ++task) {
      SCOPED_TRACE("task " + std::to_string(task));
      EXPECT_EQ(wait_for_exit(calls[task - 1]), 0) << s_.read("out" + std::to_string(task) + ".txt");
      EXPECT_EQ(listed(task), expected);
    }
    fs::remove_all(s_.path("PKT"));
    s_.make_dir("PKT");
  }

  // A second area whose list is long (names that no call asks for) and
  // names one new file at its end.
  void add_long_area() {
    std::string list;
    list.reserve(static_cast<std::size_t>(kLongListEntries) * 30);
    for (int entry = 0; entry < kLongListEntries; ++entry) {
      list += "L" + std::to_string(entry) + ".TXT     Lang\r\n";
    }
    list += "NEU.ZIP     Neu\r\n";
    s_.write("LONG/FILES.BBS", list);
    s_.write("LONG/NEU.ZIP", "neu");
    s_.write("tolvik.cfg", tolvik_config_ + "HD A LONG LONG\\FILES.BBS\r\n");
  }

  // Starts tolvik -H and waits until it reads the long list.
  pid_t start_tolvik_in_long_list() {
    pid_t pid = s_.start({tolvik_path(), "-H"}, "tolvik.txt");
    const std::string list = s_.path("LONG/FILES.BBS");
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds_open(pid, list) && std::chrono::steady_clock::now() < give_up) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return -1;  // ended already
    }
    return pid;
  }

  std::string set_bytes() const {
    return s_.read("idx/MAIN.IDX") + "|" + s_.read("idx/PATH.IDX") + "|" + s_.read("idx/DESC.IDX");
  }

  Scratch s_;
  std::string tolvik_config_;
};

const std::vector<std::string> kSetNames = {"DESC.IDX", "MAIN.IDX", "PATH.IDX"};

// tolvik stopped while it reads a list: its new files are temporaries that
// no call sees; the call is served from the old set, which is byte for
// byte what it was. Once tolvik goes on, the new set is in place whole.
TEST_F(IndexRebuildE2E, CallDuringAStoppedBuildIsServedFromTheOldSet) {
  const std::string old_set = set_bytes();
  add_long_area();
  pid_t tolvik = start_tolvik_in_long_list();
  ASSERT_GT(tolvik, 0) << "tolvik ended before it was caught";
  ASSERT_EQ(kill(tolvik, SIGSTOP), 0);
  ASSERT_TRUE(holds_open(tolvik, s_.path("LONG/FILES.BBS"))) << "caught after the build";
  EXPECT_EQ(s_.list("idx").size(), kSetNames.size() + 3);  // the new set's temporaries

  serve_round(area_files());
  EXPECT_EQ(set_bytes(), old_set);

  ASSERT_EQ(kill(tolvik, SIGCONT), 0);
  EXPECT_EQ(wait_for_exit(tolvik), 0) << s_.read("tolvik.txt");
  EXPECT_EQ(s_.list("idx"), kSetNames);
  EXPECT_EQ(s_.read("idx/MAIN.IDX").size(), 28u * (kAreaFiles + kLongListEntries + 1));
  serve_round(area_files({"LONG/NEU.ZIP"}));
}

// A build ended by a signal leaves the old set; SIGTERM removes its
// temporaries at once, and those of a build killed outright are removed by
// the next build.
TEST_F(IndexRebuildE2E, KilledBuildLeavesTheOldSet) {
  const std::string old_set = set_bytes();
  add_long_area();
  for (int signal_number : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(signal_number);
    pid_t tolvik = start_tolvik_in_long_list();
    ASSERT_GT(tolvik, 0) << "tolvik ended before it was caught";
    ASSERT_EQ(kill(tolvik, signal_number), 0);
    EXPECT_EQ(wait_for_exit(tolvik), 128 + signal_number);
    EXPECT_EQ(set_bytes(), old_set);
    EXPECT_EQ(s_.list("idx").size(), kSetNames.size() + (signal_number == SIGKILL ? 3 : 0));
  }
  serve_round(area_files());
  s_.write("tolvik.cfg", tolvik_config_);
  ASSERT_EQ(s_.tolvik({"-H"}).exit_code, 0);
  EXPECT_EQ(s_.list("idx"), kSetNames);
  EXPECT_EQ(set_bytes(), old_set);
}

// tolvik rebuilds the same set over and over for about 20 seconds while
// eight tasks serve calls: every call lists exactly the area's files.
TEST_F(IndexRebuildE2E, CallsWhileTolvikRebuildsInALoopListEveryFile) {
  const std::string old_set = set_bytes();
  pid_t loop = s_.start({"/bin/sh", "-c",
                          "while [ ! -e STOP ]; do " + tolvik_path() +
                              " -H >/dev/null || exit 1; echo >>builds.txt; done"},
                     "loop.txt");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < end && rounds < 2000 && !HasFailure()) {
    serve_round(area_files());
    ++rounds;
  }
  s_.write("STOP", "");
  EXPECT_EQ(wait_for_exit(loop), 0) << s_.read("loop.txt");
  EXPECT_GE(split_lines(s_.read("builds.txt")).size(), 2u);
  EXPECT_GE(rounds, 2);
  EXPECT_EQ(s_.list("idx"), kSetNames);
  EXPECT_EQ(set_bytes(), old_set);  // the same lists give the same bytes
}

}  // namespace
