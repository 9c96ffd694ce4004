// binkd starts varnek for a received file request and sends back what it answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "answering_system.h"
#include "log_socket.h"
#include "peer_support.h"

namespace {

namespace fs = std::filesystem;

constexpr char kCallerAddress[] = "2:5020/1";
constexpr char kPassword[] = "geheim";
constexpr int kStartLimitSeconds = 20;
constexpr int kPollLimitSeconds = 90;

// One answering binkd: its address and the varnek task it starts.
struct Answerer {
  std::string address;
  int task;
};

struct CallSetup {
  std::string caller_sysop = "Erika Test";
  std::string extra_config;  // varnek.cfg lines after the common ones
  std::string request;       // the request list sent to every answerer
  std::vector<Answerer> answerers = {{"2:5020/2", 1}};
  // At least this long are the answering binkd's spool paths (0: short).
  std::size_t spool_path_length = 0;
  // binkd runs in a directory of its own, and its exec line changes into
  // the request directory first (the README's form).
  bool exec_changes_directory = false;
  // The answering binkd.cfg has the shape of Debian's stock file, with its
  // allfix exec line commented out (or left active) before ours.
  bool debian_stock_config = false;
  bool allfix_line_active = false;
  // The exec line passes the session file alone, as Debian's own sample
  // freq line does.
  bool exec_without_task = false;
  // The exec line changes into a directory that is not there.
  bool exec_directory_missing = false;
};

struct CallOutcome {
  int poll_exit = -1;
  std::vector<std::string> inbound;       // the caller's inbound after the poll
  std::vector<std::string> packet_names;  // the packets among them
  std::vector<Packet> packets;            // in the order of packet_names
  std::vector<std::string> pkt_left;      // what stays in the answering PKTPATH
  std::vector<std::string> staged_left;   // files that stay below task 1's staging directory
  std::vector<std::string> outbound_left; // the caller's outbound after the poll
  std::vector<std::string> work_files;    // file names in the answering working directory tree
  std::string logs;                       // both sides' logs, for failure messages
};

int node_number(const std::string& address) { return std::stoi(address.substr(address.find('/') + 1)); }
int net_number(const std::string& address) {
  std::size_t colon = address.find(':');
  return std::stoi(address.substr(colon + 1, address.find('/') - colon - 1));
}

// The outbound name of a zone-2 node: net and node as eight hex digits.
std::string outbound_name(const std::string& address, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "%04x%04x.%s", net_number(address), node_number(address),
                extension);
  return name;
}

struct Link {
  std::string address;
  std::string host;  // "-" for a node that is never called
};

std::string binkd_config(const std::string& root, const std::string& address,
                         const std::string& sysop, int port, const std::vector<Link>& links,
                         const std::string& exec_line) {
  std::string text =
      "domain fidonet " + root + "/outb 2\n"
      "address " + address + "@fidonet\n"
      "sysname \"Node " + address + "\"\n"
      "sysop \"" + sysop + "\"\n"
      "location \"Loopback\"\n"
      "nodeinfo 115200,TCP,BINKP\n"
      "iport " + std::to_string(port) + "\n"
      "inbound " + root + "/inb\n"
      "inbound-nonsecure " + root + "/inb\n"
      "temp-inbound " + root + "/partial\n"
      "log " + root + "/binkd.log\n"
      "loglevel 5\n"
      "conlog 0\n";
  for (const Link& link : links) {
    text += "node " + link.address + "@fidonet " + link.host + " " + kPassword + "\n";
  }
  return text + exec_line;
}

// Debian's stock exec line for file requests, as its binkd.cfg has it.
constexpr char kDebianAllfixLine[] = "exec \"d:\\\\fido\\\\allfix\\\\allfix.exe RP -SRIF *S\" *.req\n";

// Debian's stock binkd.cfg, every active line in its order, with the
// paths moved below root, the listening port added, and the nodes in the
// included file; the allfix line is commented out unless it stays active,
// and the exec line follows it.
std::string debian_stock_config(const std::string& root, const std::string& address,
                                const std::string& sysop, int port, const std::vector<Link>& links,
                                const std::string& exec_line, bool allfix_active) {
  std::string nodes;
  for (const Link& link : links) {
    nodes += "node " + link.address + "@fidonet " + link.host + " " + kPassword + "\n";
  }
  write_file(root + "/binkd.inc", nodes);
  return "log " + root + "/binkd.log\n"
         "loglevel 4\n"
         "domain fidonet " + root + "/outb 2\n"
         "domain fido        alias-for fidonet\n"
         "domain fidorus     alias-for fidonet\n"
         "domain fido7       alias-for fidonet\n"
         "domain fidonet.org alias-for fidonet\n"
         "domain fidonet.net alias-for fidonet\n"
         "domain pascalnet d:\\\\fido\\\\outbound\\\\pascalne 115\n"
         "address " + address + "@fidonet\n"
         "sysname \"Node " + address + "\"\n"
         "location \"Loopback\"\n"
         "sysop \"" + sysop + "\"\n"
         "nodeinfo 115200,TCP,BINKP\n"
         "iport " + std::to_string(port) + "\n"
         "conlog 4\n"
         "try 10\n"
         "hold 10m\n"
         "send-if-pwd\n"
         "percents\n"
         "pid-file " + root + "/binkd.pid\n"
         "inbound " + root + "/inb\n"
         "inbound-nonsecure " + root + "/inb\n"
         "minfree 2048\n"
         "minfree-nonsecure 2048\n"
         "kill-dup-partial-files\n"
         "kill-old-partial-files 1d\n"
         "kill-old-bsy 12h\n" +
         (allfix_active ? "" : "#") + kDebianAllfixLine + exec_line +
         "include " + root + "/binkd.inc\n"
         "prescan\n";
}

void make_node_dirs(const std::string& root) {
  for (const char* sub : {"outb", "inb", "partial"}) fs::create_directories(root + "/" + sub);
}

// The directory of answering node i (1-based); with a spool path length,
// a long directory below it makes its inbound and outbound paths that long.
std::string answer_root(const ShortDir& top, std::size_t i, const CallSetup& setup) {
  std::string root = top.sub("answer" + std::to_string(i));
  if (setup.spool_path_length > root.size() + 1) {
    root += "/" + std::string(setup.spool_path_length - root.size() - 1, 's');
  }
  return root;
}

// varnek's exec line for binkd, in the form the README gives.
std::string exec_line_for(const CallSetup& setup, const ShortDir& top, int task) {
  std::string command = std::string(VARNEK_BIN) + " *S";
  if (!setup.exec_without_task) command += " " + std::to_string(task);
  if (setup.exec_changes_directory) {
    command = "cd " + top.sub(setup.exec_directory_missing ? "gone" : "work") + " && " + command;
  }
  return "exec \"" + command + "\" *.req\n";
}

// Writes the configuration of answering node i, starts its binkd in the
// working directory (or elsewhere) and returns its port; the caller gets a
// link to it.
int start_answerer(const std::string& binkd, const ShortDir& top, std::size_t i,
                   const CallSetup& setup, Child& server) {
  const Answerer& answerer = setup.answerers[i];
  const std::string root = answer_root(top, i + 1, setup);
  make_node_dirs(root);
  int port = free_port();
  const std::vector<Link> links = {{kCallerAddress, "-"}};
  const std::string exec_line = exec_line_for(setup, top, answerer.task);
  write_file(root + "/binkd.cfg",
             setup.debian_stock_config
                 ? debian_stock_config(root, answerer.address, kOurSysop, port, links, exec_line,
                                       setup.allfix_line_active)
                 : binkd_config(root, answerer.address, kOurSysop, port, links, exec_line));
  std::string start_dir = top.sub("work");
  if (setup.exec_changes_directory) {
    start_dir = top.sub("elsewhere");
    fs::create_directories(start_dir);
  }
  server.start(start_dir, {binkd, "-s", root + "/binkd.cfg"}, root + "/binkd.out");
  return port;
}

// What the call left on both sides, and the logs for failure messages.
void collect(const ShortDir& top, const CallSetup& setup, CallOutcome& outcome) {
  const std::string caller_root = top.sub("caller");
  const std::string work = top.sub("work");
  outcome.inbound = list_dir(caller_root + "/inb");
  outcome.packet_names = names_ending(outcome.inbound, ".pkt");
  for (const std::string& name : outcome.packet_names) {
    outcome.packets.push_back(parse_packet(read_file(caller_root + "/inb/" + name)));
  }
  outcome.pkt_left = list_dir(work + "/pkt");
  // Each call stages into a directory of its own there, which stays empty
  // until a later call removes it.
  std::error_code no_staging;
  for (const auto& entry : fs::recursive_directory_iterator(work + "/tmp/1", no_staging)) {
    if (!entry.is_directory()) outcome.staged_left.push_back(entry.path().string());
  }
  for (const auto& entry : fs::recursive_directory_iterator(work)) {
    if (entry.is_regular_file()) outcome.work_files.push_back(entry.path().filename().string());
  }
  outcome.outbound_left = list_dir(caller_root + "/outb");
  outcome.logs = "caller:\n" + read_file(caller_root + "/binkd.log");
  for (std::size_t i = 1; i <= setup.answerers.size(); ++i) {
    outcome.logs += "\nanswer" + std::to_string(i) + ":\n" +
                    read_file(answer_root(top, i, setup) + "/binkd.log");
  }
  for (const char* log : {"/VARNEK1.LOG", "/VARNEK2.LOG"}) {
    outcome.logs += std::string("\n") + log + ":\n" + read_file(work + log);
  }
}

// Places one call from the caller to every answerer: each answering binkd
// runs varnek with its task in the shared working directory.
CallOutcome place_call(const std::string& binkd, const CallSetup& setup) {
  CallOutcome outcome;
  ShortDir top;
  std::string problem = set_up_answering_system(top.sub("work"), setup.extra_config);
  if (!problem.empty()) {
    ADD_FAILURE() << problem;
    return outcome;
  }

  const std::string caller_root = top.sub("caller");
  make_node_dirs(caller_root);
  std::vector<Link> caller_links;
  std::vector<std::unique_ptr<Child>> servers;
  std::vector<std::string> poll = {binkd, "-p"};
  bool listening = true;
  for (std::size_t i = 0; i < setup.answerers.size(); ++i) {
    const Answerer& answerer = setup.answerers[i];
    servers.push_back(std::make_unique<Child>());
    int port = start_answerer(binkd, top, i, setup, *servers.back());
    listening = wait_for_listener(port, kStartLimitSeconds) && listening;
    caller_links.push_back({answerer.address, "127.0.0.1:" + std::to_string(port)});
    write_file(caller_root + "/outb/" + outbound_name(answerer.address, "req"), setup.request);
    poll.insert(poll.end(), {"-P", answerer.address});
  }
  write_file(caller_root + "/binkd.cfg",
             binkd_config(caller_root, kCallerAddress, setup.caller_sysop, free_port(),
                          caller_links, ""));
  poll.push_back(caller_root + "/binkd.cfg");

  if (listening) {
    outcome.poll_exit = run_bounded(caller_root, poll, kPollLimitSeconds).exit_code;
  } else {
    ADD_FAILURE() << "an answering binkd does not listen";
  }
  for (auto& server : servers) server->stop();
  collect(top, setup, outcome);
  return outcome;
}

// The inbound names that are not packets.
std::vector<std::string> plain_files(const CallOutcome& outcome) {
  std::vector<std::string> files;
  for (const std::string& name : outcome.inbound) {
    if (std::find(outcome.packet_names.begin(), outcome.packet_names.end(), name) ==
        outcome.packet_names.end()) {
      files.push_back(name);
    }
  }
  return files;
}

bool has_line(const Netmail& message, const std::string& line) {
  return std::find(message.body.begin(), message.body.end(), line) != message.body.end();
}

bool has_line_starting(const Netmail& message, const std::string& start) {
  return std::any_of(message.body.begin(), message.body.end(), [&](const std::string& line) {
    return line.compare(0, start.size(), start) == 0;
  });
}

const Netmail* message_with_subject(const CallOutcome& outcome, const std::string& subject) {
  for (const Packet& packet : outcome.packets) {
    for (const Netmail& message : packet.messages) {
      if (message.subject == subject) return &message;
    }
  }
  return nullptr;
}

// A row of the table of sent files: name, size, then what follows them.
std::string sent_row(const char* name, int size, const char* rest) {
  char row[160];
  std::snprintf(row, sizeof row, "%-12s %9i  %s", name, size, rest);
  return row;
}

// A line of the refusal section: the name in 14 columns, the reason.
std::string refused_row(const char* name, const char* reason) {
  char row[160];
  std::snprintf(row, sizeof row, "%-14s%s", name, reason);
  return row;
}

const std::string kReply = "Dein Filerequest";
const std::string kMailReply = "Deine Anforderung...";

struct CallCase {
  const char* name;
  CallSetup setup;
  std::vector<std::string> files;       // exactly the files the caller receives
  std::vector<std::string> subjects;    // of the packets received, sorted
  std::vector<std::string> report_rows; // beginnings of lines in the reply's body
  std::string answer_log;                // a text the answering binkd logs, if any
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class BinkdCall : public ::testing::TestWithParam<CallCase> {
 protected:
  void SetUp() override {
    binkd_ = find_program("binkd");
    if (binkd_.empty()) GTEST_SKIP() << "binkd is not installed";
  }
  std::string binkd_;
};

TEST_P(BinkdCall, CallerReceivesExactlyTheAnswer) {
  const CallCase& c = GetParam();
  CallOutcome outcome = place_call(binkd_, c.setup);
  SCOPED_TRACE(outcome.logs);
  ASSERT_EQ(outcome.poll_exit, 0);

  EXPECT_EQ(plain_files(outcome), c.files);
  std::vector<std::string> subjects;
  for (const Packet& packet : outcome.packets) {
    EXPECT_TRUE(packet.complete);
    ASSERT_EQ(packet.messages.size(), 1u);
    const Netmail& message = packet.messages[0];
    subjects.push_back(message.subject);
    EXPECT_EQ(message.to, c.setup.caller_sysop);
    EXPECT_EQ(message.from, kOurSysop);
    EXPECT_EQ(packet.orig_net, 5020);
    EXPECT_EQ(packet.orig_node, 2);
    EXPECT_EQ(packet.dest_node, 1);
    EXPECT_NE(std::find(message.kludges.begin(), message.kludges.end(),
                        "INTL 2:5020/1 2:5020/2"),
              message.kludges.end());
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects, c.subjects);
  EXPECT_NE(outcome.logs.find(c.answer_log), std::string::npos) << c.answer_log;

  const Netmail* reply = message_with_subject(outcome, "Dein Filerequest");
  ASSERT_NE(reply, nullptr);
  for (const std::string& row : c.report_rows) {
    EXPECT_TRUE(has_line_starting(*reply, row)) << "no report line " << row;
  }
  if (const Netmail* mail = message_with_subject(outcome, kMailReply)) {
    Netmail rules;
    split_text(kRulesText, rules);
    ASSERT_EQ(mail->body.size(), rules.body.size() + 2);  // a line end, the tearline
    EXPECT_TRUE(std::equal(rules.body.begin(), rules.body.end(), mail->body.begin()));
    EXPECT_EQ(mail->body.back(), std::string("--- Varnek/2 V1.02b") + VARNEK_TARGET_TAG);
  }
  // Everything made for the call went out as "=" and is gone; the files of
  // the system went out as "+" and stay.
  EXPECT_TRUE(outcome.pkt_left.empty());
  EXPECT_TRUE(outcome.staged_left.empty());
  for (const std::string& file : c.files) {
    EXPECT_NE(std::find(outcome.work_files.begin(), outcome.work_files.end(), file),
              outcome.work_files.end())
        << file;
  }
  // The request itself went out and was answered.
  EXPECT_TRUE(names_ending(outcome.outbound_left, ".req").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, BinkdCall,
    ::testing::Values(
        CallCase{"FoundWildcardAndMissing",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n",
                  .request = "foo.zip\r\nBA?.ZIP\r\nNIX.ZIP\r\n"},
                 {"BAR.ZIP", "foo.zip"},
                 {kReply},
                 {sent_row("FOO.ZIP", 1500, "Ein Werkzeug f\x81r alles"),
                  sent_row("BAR.ZIP", 2500, "Noch ein Werkzeug"),
                  refused_row("NIX.ZIP", "nicht vorhanden"),
                  "hier antwortet Testbox, 2:5020/2, Task 1.", "Gesendet: 2 Dateien, 4 kB."},
                 ""},
        CallCase{"CdFileStagedAndRemoved",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n", .request = "CDTOOL.ZIP\r\n"},
                 {"CDTOOL.ZIP"},
                 {kReply},
                 {sent_row("CDTOOL.ZIP", 900, "Ein Werkzeug von der CD")},
                 // The staged copy went out as "=" and binkd removed it (the
                 // line that ends with the name: "unlinked `.../CDTOOL.ZIP'").
                 "/CDTOOL.ZIP'\n"},
        CallCase{"MagicNameNewestFile",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n", .request = "NODELIST\r\n"},
                 {"NODELIST.357"},
                 {kReply},
                 {sent_row("NODELIST.357", 20, "Magic-Request -> NODELIST")},
                 ""},
        CallCase{"RequestMail",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n", .request = "REGELN\r\nBAZ.LZH\r\n"},
                 {"Baz.Lzh"},
                 {kReply, kMailReply},
                 {sent_row("Entfaellt", 0, "Mail-Request -> REGELN"),
                  sent_row("BAZ.LZH", 700, "Ein Archiv")},
                 ""},
        CallCase{"TwitGetsOnlyTheRefusal",
                 {.caller_sysop = "Rolf Raffke",
                  .extra_config = "ADDRESS * 2:5020/2\r\nTWITNAME Rolf Raffke\r\n",
                  .request = "FOO.ZIP\r\nNODELIST\r\n"},
                 {},
                 {kReply},
                 {"du bekommst hier keine Dateien."},
                 ""},
        // binkd's spool lines in the session file run far past 99 characters.
        CallCase{"LongSpoolPaths",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n",
                  .request = "FOO.ZIP\r\nREGELN\r\n",
                  .spool_path_length = 150},
                 {"foo.zip"},
                 {kReply, kMailReply},
                 {sent_row("FOO.ZIP", 1500, "Ein Werkzeug f\x81r alles")},
                 ""},
        CallCase{"BinkdStartedOutsideTheRequestDirectory",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n",
                  .request = "BAR.ZIP\r\n",
                  .exec_changes_directory = true},
                 {"BAR.ZIP"},
                 {kReply},
                 {sent_row("BAR.ZIP", 2500, "Noch ein Werkzeug")},
                 ""},
        // Debian's binkd.cfg as shipped, with its allfix line commented out
        // as the README says and our line after it.
        CallCase{"DebianStockConfig",
                 {.extra_config = "ADDRESS * 2:5020/2\r\n",
                  .request = "FOO.ZIP\r\nNIX.ZIP\r\n",
                  .exec_changes_directory = true,
                  .debian_stock_config = true},
                 {"foo.zip"},
                 {kReply},
                 {sent_row("FOO.ZIP", 1500, "Ein Werkzeug f\x81r alles"),
                  refused_row("NIX.ZIP", "nicht vorhanden")},
                 ""}),
    [](const ::testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

// An exec line that cannot serve the call: what binkd logs as its rc (the
// wait status: the exit code times 256) and what varnek sends to the
// system log. The caller gets nothing in each case.
// The rc that binkd logs after it first runs the varnek exec line
// ("executing `cd ... && .../varnek ...'", then "rc=3840"); empty when none.
std::string first_varnek_rc(const std::string& logs) {
  std::istringstream lines(logs);
  std::string line;
  bool running = false;
  while (std::getline(lines, line)) {
    if (line.find("executing `") != std::string::npos && line.find("/varnek ") != std::string::npos) {
      running = true;
    } else if (std::size_t rc = line.find("] rc="); running && rc != std::string::npos) {
      return line.substr(rc + 2);
    }
  }
  return "";
}

struct FailedExecCase {
  const char* name;
  CallSetup setup;
  std::string binkd_rc;                 // the rc of the exec line that runs varnek
  std::vector<std::string> system_log;  // beginnings of lines that arrive
};

TEST(BinkdExecLine, ACallThatCannotBeServedLeavesItsRcAndItsReason) {
  std::string binkd = find_program("binkd");
  if (binkd.empty()) GTEST_SKIP() << "binkd is not installed";
  const std::string served = "ADDRESS * 2:5020/2\r\n";
  const FailedExecCase cases[] = {
      {"session file without its task",
       {.extra_config = served, .request = "FOO.ZIP\r\n", .exec_changes_directory = true,
        .exec_without_task = true},
       "rc=0",
       {"Err:     Falscher Aufruf mit 1 Argument(en): "}},
      // allfix is not found (rc=32512) and binkd deletes the request
      // before varnek runs, which then ends with exit code 15.
      {"allfix line left active",
       {.extra_config = served, .request = "FOO.ZIP\r\n", .exec_changes_directory = true,
        .debian_stock_config = true, .allfix_line_active = true},
       "rc=3840",
       {"Task 1: Err: 2. Ich kann die Datei ", "Task 1: Varnek V1.02b Gamma Fehlerhaft beendet"}},
      // The shell's cd fails with exit code 2; varnek never runs.
      {"request directory missing",
       {.extra_config = served, .request = "FOO.ZIP\r\n", .exec_changes_directory = true,
        .exec_directory_missing = true},
       "rc=512",
       {}},
  };
  for (const FailedExecCase& c : cases) {
    SCOPED_TRACE(c.name);
    syslog_capture::LogSocket log;
    ASSERT_TRUE(log.ready());
    setenv(syslog_capture::kSocketVariable, log.path().c_str(), 1);
    CallOutcome outcome = place_call(binkd, c.setup);
    unsetenv(syslog_capture::kSocketVariable);
    SCOPED_TRACE(outcome.logs);
    ASSERT_EQ(outcome.poll_exit, 0);
    EXPECT_TRUE(outcome.inbound.empty());
    EXPECT_EQ(first_varnek_rc(outcome.logs), c.binkd_rc);

    std::vector<std::string> texts;
    for (const std::string& line : log.take()) {
      texts.push_back(syslog_capture::message_of(line, "varnek"));
    }
    if (c.system_log.empty()) {
      EXPECT_TRUE(texts.empty()) << texts.front();
    }
    for (const std::string& start : c.system_log) {
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                              [&](const std::string& text) { return text.starts_with(start); }))
          << start;
    }
  }
}

TEST(BinkdTasks, TwoAnsweringTasksDoNotCollide) {
  std::string binkd = find_program("binkd");
  if (binkd.empty()) GTEST_SKIP() << "binkd is not installed";
  CallSetup setup;
  setup.extra_config = "ADDRESS 1 2:5020/2\r\nADDRESS 2 2:5020/3\r\n";
  setup.request = "REGELN\r\nNIX.ZIP\r\n";
  setup.answerers = {{"2:5020/2", 1}, {"2:5020/3", 2}};
  CallOutcome outcome = place_call(binkd, setup);
  SCOPED_TRACE(outcome.logs);
  ASSERT_EQ(outcome.poll_exit, 0);

  // Each task answers with its reply and the mail packet.
  ASSERT_EQ(outcome.inbound.size(), 4u);
  ASSERT_EQ(outcome.packet_names.size(), 4u);
  for (std::size_t i = 0; i < outcome.packets.size(); ++i) {
    const Packet& packet = outcome.packets[i];
    ASSERT_EQ(packet.messages.size(), 1u);
    // The first character of a packet name stands for the task.
    char task_mark = outcome.packet_names[i][0];
    int answering_node = packet.orig_node;
    EXPECT_EQ(task_mark, answering_node == 2 ? '0' : '1') << outcome.packet_names[i];
    if (packet.messages[0].subject == kReply) {
      EXPECT_TRUE(has_line(packet.messages[0],
                           "hier antwortet Testbox, 2:5020/" + std::to_string(answering_node) +
                               ", Task " + std::to_string(answering_node - 1) + "."));
    }
  }
  EXPECT_TRUE(outcome.pkt_left.empty());
  // Each task keeps its own log.
  for (const char* log : {"VARNEK1.LOG", "VARNEK2.LOG"}) {
    EXPECT_NE(std::find(outcome.work_files.begin(), outcome.work_files.end(), log),
              outcome.work_files.end())
        << log;
  }
}

}  // namespace
