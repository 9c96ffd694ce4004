// End-to-end: 32 varnek runs at once on eight tasks, sharing one log, one
// packet directory and one index set.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"
#include "test_system.h"

namespace {

// Runs 0 to 31 belong to task run / kRunsPerTask + 1, so runs 0 to 3 share task 1 and runs 28 to
// 31 share task 8. The start loop and the checks on packet names both rely on this division and
// must change together.
constexpr int kTasks = 8;
constexpr int kRunsPerTask = 4;
constexpr int kRuns = kTasks * kRunsPerTask;
constexpr std::size_t kHeaderSize = 92;

std::string own_name(int run) { return "OWN" + std::to_string(run) + ".ZIP"; }

// The files of the area: one that every run asks for, and one of each run's own.
std::vector<std::string> file_names() {
  std::vector<std::string> names{"COMMON.ZIP"};
  for (int run = 0; run < kRuns; ++run) names.push_back(own_name(run));
  return names;
}

void write_index(const Scratch& s) {
  std::vector<test_system::Entry> entries;
  for (const std::string& name : file_names()) entries.push_back({name, 1, "Datei " + name});
  test_system::write_index_set(s, "HD", {{"AREA\\", "", 1}}, entries);
  int32_t number = 0;
  for (const std::string& name : file_names()) {
    ++number;
    s.write("AREA/" + name, std::string(static_cast<std::size_t>(100 + number), 'x'));
  }
}

// Starts varnek in the scratch directory without waiting; its console goes
// to out<run>.txt.
pid_t start_varnek(const Scratch& s, int run, int task) {
  std::string session = "call" + std::to_string(run) + ".srf";
  return s.start({varnek_path(), session, std::to_string(task)},
                 "out" + std::to_string(run) + ".txt");
}

// Takes off one CR at most. A further CR stays in the line and makes whole_line fail.
std::string without_cr(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

TEST(ConcurrencyE2E, ThirtyTwoRunsOnEightTasksKeepTheirRepliesApart) {
  Scratch s;
  test_system::MinimalSystem system;
  system.files.log = "SHARED.LOG";
  system.config = "TEMPDIR TMP\r\nTEXTFILENOTFOUND Nicht gefunden\r\n";
  system.header_text = "KOPF @YOURAKA Task @TASK\r\n";
  system.footer_text = "ENDE @ESFILES\r\n";
  system.empty_index_set = false;
  test_system::write_system(s, system);
  write_index(s);
  for (int run = 0; run < kRuns; ++run) {
    std::string n = std::to_string(run);
    test_system::Caller caller;
    caller.sysop = "Anrufer " + n;
    caller.aka = "2:240/" + std::to_string(run + 1);
    caller.request_list = "req" + n + ".txt";
    caller.response_list = "rsp" + n + ".lst";
    s.write("call" + n + ".srf", test_system::session_text(caller));
    s.write("req" + n + ".txt", own_name(run) + "\r\nCOMMON.ZIP\r\nMISSING" + n + ".ZIP\r\n");
  }

  std::vector<pid_t> pids;
  for (int run = 0; run < kRuns; ++run) pids.push_back(start_varnek(s, run, run / kRunsPerTask + 1));
  for (int run = 0; run < kRuns; ++run) {
    int status = 0;
    ASSERT_EQ(waitpid(pids[static_cast<std::size_t>(run)], &status, 0),
              pids[static_cast<std::size_t>(run)]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "run " << run << ": " << s.read("out" + std::to_string(run) + ".txt");
  }

  // One packet per run, none replaced: as many files as runs, each named by
  // exactly one response list, each complete and holding its own run's echo.
  std::vector<std::string> packets = s.list("PKT");
  EXPECT_EQ(packets.size(), static_cast<std::size_t>(kRuns));
  const std::string root = std::filesystem::canonical(s.dir()).string() + "/";
  std::set<std::string> listed_packets;
  std::vector<std::set<char>> task_chars(kTasks);
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(s.read("rsp" + std::to_string(run) + ".lst"))) {
      lines.push_back(without_cr(line));
    }
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0].rfind("^" + root + "PKT/", 0), 0u) << lines[0];
    // In index order: COMMON.ZIP is the first record.
    EXPECT_EQ(lines[1], root + "AREA/COMMON.ZIP");
    EXPECT_EQ(lines[2], root + "AREA/" + own_name(run));
    std::string packet_name = lines[0].substr(1 + root.size() + 4);
    task_chars[run / kRunsPerTask].insert(packet_name[0]);
    listed_packets.insert(packet_name);

    std::string bytes = s.read("PKT/" + packet_name);
    ASSERT_GT(bytes.size(), kHeaderSize);
    EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string(3, '\0'));
    EXPECT_NE(bytes.find("KOPF 2:240/" + std::to_string(run + 1) + " Task " +
                         std::to_string(run / kRunsPerTask + 1) + "\r\n"),
              std::string::npos);
    EXPECT_NE(bytes.find("-->  " + own_name(run) + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("ENDE 2\r\n\r\n--- Varnek/2"), std::string::npos);
  }
  EXPECT_EQ(listed_packets.size(), static_cast<std::size_t>(kRuns));
  // The first character of a packet name stands for its task, one per task.
  std::set<char> all_chars;
  for (const std::set<char>& chars : task_chars) {
    EXPECT_EQ(chars.size(), 1u);
    all_chars.insert(chars.begin(), chars.end());
  }
  EXPECT_EQ(all_chars.size(), static_cast<std::size_t>(kTasks));

  // Every line of the shared log is whole: a mark, the stamp and a text,
  // or the empty line after an end line.
  // A whole line has one mark, one stamp and no second line inside it.
  auto whole_line = [](const std::string& line) {
    std::string masked = mask_log_times(line);
    const std::string stamp = " DD.MM.YY HH:MM:SS - ";
    return masked.size() > stamp.size() &&
           std::string("-+!?:").find(masked[0]) != std::string::npos &&
           masked.compare(1, stamp.size(), stamp) == 0 &&
           masked.find("DD.MM.YY", 2) == 2 &&
           masked.find("DD.MM.YY", 3) == std::string::npos &&
           masked.find('\r') == std::string::npos;
  };
  int begins = 0, ends = 0, sent = 0, not_found = 0;
  for (const std::string& raw : split_lines(s.read("SHARED.LOG"))) {
    std::string line = without_cr(raw);
    if (line.empty()) continue;
    EXPECT_TRUE(whole_line(line)) << line;
    begins += line.find("Gamma Begin") != std::string::npos;
    ends += line.find("Gamma End") != std::string::npos;
    sent += line.find("(Sende ") != std::string::npos;
    not_found += line.find("(Not found) MISSING") != std::string::npos;
  }
  EXPECT_EQ(begins, kRuns);
  EXPECT_EQ(ends, kRuns);
  EXPECT_EQ(sent, 2 * kRuns);
  EXPECT_EQ(not_found, kRuns);
}

}  // namespace
