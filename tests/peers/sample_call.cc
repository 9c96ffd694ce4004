// The sample system answering its sample call, with programs from a given directory.
#include "sample_call.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the programs on a scratch copy of a sample or starter system and checks the files they
// write and the text pktview prints. The three entry points share one order: copy the system,
// create its working directories, run tolvik -H for the index and -L for the file lists, then let
// varnek answer a call. The response list it leaves names the packets that pktview then decodes.
// Programs run inside the copy, so relative names resolve there. A fatal assertion ends only the
// helper, not the calling test.
constexpr int kRunLimitSeconds = 30;

// The packets a response list names with "=", in its order.
std::vector<std::string> packets_made(const std::string& list) {
  std::vector<std::string> packets;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find("\r\n", at);
    // A last line without CR LF is not counted.
    if (end == std::string::npos) break;
    std::string line = list.substr(at, end - at);
    // The size test must come first, because size() - 4 would wrap around on a shorter line.
    // "=a/1.pkt" yields "a/1.pkt"; a line starting with "+" names a file to send and is passed
    // over.
    if (line.size() > 4 && line[0] == '=' && line.compare(line.size() - 4, 4, ".pkt") == 0) {
      packets.push_back(line.substr(1));
    }
    at = end + 2;
  }
  return packets;
}

// The directories of a node that the starter configuration names.
constexpr std::string_view kNodeRequestDir = "/var/spool/ftn/freq";
constexpr std::string_view kNodeLogDir = "/var/log/binkd";

// The text with every from replaced by to.
std::string replaced(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // The search goes on behind the inserted text. Otherwise a replacement that contains from
    // would be found again and the loop would not end. For the same reason from must not be empty.
    at += to.size();
  }
  return text;
}

// The active lines of a configuration whose value names an absolute path
// outside the node's request and log directories.
std::vector<std::string> paths_elsewhere(const std::string& config) {
  std::vector<std::string> elsewhere;
  std::istringstream lines(config);
  std::string line;
  while (std::getline(lines, line)) {
    // Only a ";" in the first column marks a comment line here.
    if (line.empty() || line[0] == ';') continue;
    // A "/" after a space counts as the start of an absolute path. All such places on a line are
    // tested, so a line with two foreign paths is reported twice.
    for (std::size_t at = line.find(" /"); at != std::string::npos; at = line.find(" /", at + 1)) {
      std::string_view path(line.c_str() + at + 1);
      if (!path.starts_with(kNodeRequestDir) && !path.starts_with(kNodeLogDir)) {
        elsewhere.push_back(line);
      }
    }
  }
  return elsewhere;
}

}  // namespace

// False for a missing file, since the mode is read only after stat succeeds. Directories carry
// execute bits too, hence the test for a regular file. It is the owner's bit that counts, not
// whether the calling user may run the file.
bool executable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

void expect_sample_call_answered(const std::string& bin_dir, const std::string& samples_dir,
                                 const ShortDir& top) {
  const std::string system = top.sub("system");
  // The programs write into their system directory, so they get a copy and the samples stay as
  // installed. The copy throws if a file is already there, which allows one call per top.
  fs::copy(samples_dir, system, fs::copy_options::recursive);
  fs::create_directories(system + "/pakete");
  fs::create_directories(system + "/temp");

  BoundedResult built = run_bounded(system, {bin_dir + "/tolvik", "-H"}, kRunLimitSeconds);
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output.find("???????"), std::string::npos) << built.output;
  BoundedResult listed = run_bounded(system, {bin_dir + "/tolvik", "-L"}, kRunLimitSeconds);
  ASSERT_EQ(listed.exit_code, 0) << listed.output;

  BoundedResult call = run_bounded(system, {bin_dir + "/varnek", "anruf.srf", "1"}, kRunLimitSeconds);
  ASSERT_EQ(call.exit_code, 0) << call.output;
  std::string list = read_file(system + "/anruf.rsp");
  // This also fails on an empty list, so the substr below always has a character to skip.
  ASSERT_EQ(list.compare(0, 1, "="), 0) << list;
  // Takes the text between "=" and the first CR: in "=x/1.pkt\r\n" the CR is at 8, so 7 characters
  // remain, "x/1.pkt".
  std::string reply = list.substr(1, list.find('\r') - 1);

  BoundedResult shown = run_bounded(system, {bin_dir + "/pktview", reply}, kRunLimitSeconds);
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  // The escapes are UTF-8, "\xC3\xBC" for ü and "\xE2\x96\xA0" for a black square, so the
  // printer's output must be UTF-8. "^A" is two printable characters that stand for the 0x01 byte
  // before a kludge.
  for (const char* line :
       {"From     Hans Mueller (2:5020/2)\n", "To       Erika Test (2:5020/1)\n",
        "Subject  Dein Filerequest\n", "         ^AMSGID: 2:5020/2 ",
        "Deine Grenzen f\xC3\xBCr diesen Anruf:\n", "\xE2\x96\xA0 Dein Requestauftrag:\n",
        "INTERN.ZIP    Passwort fehlt oder ist falsch\n"}) {
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
  }
}

// Follows the same steps as the German call, but expects two packets and also checks that no
// German wording reaches the caller.
void expect_english_sample_call_answered(const std::string& bin_dir,
                                         const std::string& samples_dir, const ShortDir& top) {
  const std::string system = top.sub("english");
  fs::copy(samples_dir, system, fs::copy_options::recursive);
  fs::create_directories(system + "/packets");
  fs::create_directories(system + "/temp");

  BoundedResult built = run_bounded(system, {bin_dir + "/tolvik", "-H"}, kRunLimitSeconds);
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output.find("???????"), std::string::npos) << built.output;
  BoundedResult listed = run_bounded(system, {bin_dir + "/tolvik", "-L"}, kRunLimitSeconds);
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  BoundedResult checked = run_bounded(system, {bin_dir + "/varnek", "CFG"}, kRunLimitSeconds);
  // Only the text is checked here, not the exit code; the starter call checks both.
  EXPECT_EQ(checked.output.find("Codepage-437"), std::string::npos) << checked.output;
  EXPECT_EQ(checked.output.find("ist kein Schl"), std::string::npos) << checked.output;

  BoundedResult call =
      run_bounded(system, {bin_dir + "/varnek", "call.srf", "1"}, kRunLimitSeconds);
  ASSERT_EQ(call.exit_code, 0) << call.output;
  std::string list = read_file(system + "/call.rsp");
  std::vector<std::string> packets = packets_made(list);
  // The exact count guards the two index accesses below, which also rely on the report being
  // listed first.
  ASSERT_EQ(packets.size(), 2u) << list;  // the report and the RULES mail
  // Only the end of the path is compared, so the part before it may be relative or absolute.
  EXPECT_NE(list.find("/files/tools/editor.zip\r\n"), std::string::npos) << list;

  BoundedResult report = run_bounded(system, {bin_dir + "/pktview", packets[0]}, kRunLimitSeconds);
  ASSERT_EQ(report.exit_code, 0) << report.output;
  for (const char* line :
       {"From     Chlo\xC3\xA9 Martin (1:234/5)\n", "To       Sam Caller (1:234/1)\n",
        "         ^ACHRS: CP437 2\n", "Hello Sam Caller,\n", "Your limits for this call:\n",
        "  -->  README.TXT\n", "README.TXT    no newer version than yours\n",
        "MEMBERS.ZIP   password missing or wrong\n", "MISSING.ZIP   not found\n",
        "Sent: 4 files with 36 kB (about 1 minutes);\n", "Best regards from the harbour,\n"}) {
    EXPECT_NE(report.output.find(line), std::string::npos) << line << "\n" << report.output;
  }
  BoundedResult rules = run_bounded(system, {bin_dir + "/pktview", packets[1]}, kRunLimitSeconds);
  EXPECT_NE(rules.output.find("Enjoy the caf\xC3\xA9 at the pier!\n"), std::string::npos)
      << rules.output;
  // The caller reads no German: no word of the fixed texts' defaults.
  for (const char* word :
       {"Dein", "Filerequest", "Anforderung", "Requestauftrag", "wurde", "ausgefuehrt",
        "File-Name", "Groesse", "File-Info", "folgender", "durchgefuehrt", "Grund", "Entfaellt",
        "Magic-Request", "Mail-Request", "Service-Request", "nicht", "z.Zt.", "vorhanden",
        "verfuegbar"}) {
    // The search is case-sensitive and also matches inside longer words, so text added to the
    // English templates must not contain these letter sequences either.
    for (const BoundedResult* shown : {&report, &rules}) {
      EXPECT_EQ(shown->output.find(word), std::string::npos) << word << "\n" << shown->output;
    }
  }
  EXPECT_NE(report.output.find("Subject  Your file request\n"), std::string::npos);
  EXPECT_NE(rules.output.find("Subject  Your request...\n"), std::string::npos);
  EXPECT_NE(report.output.find("n/a                  0  Mail request -> RULES\n"),
            std::string::npos)
      << report.output;
  // The CR LF belongs to the match: this system's log keeps DOS line ends, while the starter's log
  // must have none.
  EXPECT_NE(read_file(system + "/VARNEK1.LOG").find(" - (NotNewer) README.TXT    \r\n"),
            std::string::npos);
}

// Rebuilds the node the starter configuration assumes below top: its request and log directories
// are mapped to scratch ones, and one file area is added. Each language gets its own node, such as
// "node-de".
void expect_starter_call_answered(const std::string& bin_dir, const std::string& starter_dir,
                                  const StarterTexts& texts, const ShortDir& top) {
  const std::string node = top.sub(std::string("node-") + texts.language);
  const std::string freq = node + "/freq";
  const std::string logs = node + "/log";
  const std::string area = node + "/files/utils";
  // The recursive copy creates only the last directory of its target, so the parent has to exist
  // first.
  fs::create_directories(node);
  fs::copy(starter_dir, freq, fs::copy_options::recursive);
  for (const char* dir : {"/pkt", "/temp"}) fs::create_directories(freq + dir);
  fs::create_directories(logs);
  for (const char* name : {"/varnek.cfg", "/tolvik.cfg"}) {
    std::string config = read_file(freq + name);
    // An empty configuration would pass the path check below without proving anything.
    ASSERT_FALSE(config.empty()) << name;
    // This must run before the rewrite, because the scratch paths would themselves count as
    // foreign. It ensures that the two replacements cover all the paths found, so the programs
    // stay inside the node.
    EXPECT_EQ(paths_elsewhere(config), std::vector<std::string>()) << name;
    // "/var/spool/ftn/freq/pkt" becomes the node's "/freq/pkt", and log paths move likewise.
    write_file(freq + name,
               replaced(replaced(config, kNodeRequestDir, freq), kNodeLogDir, logs));
  }
  // The sysop's first area, listed the Unix way: a tab after the name.
  write_file(area + "/HELLO.ZIP", "hello\n");
  write_file(area + "/FILES.BBS", "HELLO.ZIP\tEin Gruss\n");
  // Added after the path check, which would report these scratch paths. The starter file must end
  // with a line end, or the new area would be joined to its last line.
  write_file(freq + "/tolvik.cfg", read_file(freq + "/tolvik.cfg") + "HD A " + area + " " + area +
                                       "/FILES.BBS\n");

  BoundedResult built = run_bounded(freq, {bin_dir + "/tolvik", "-H"}, kRunLimitSeconds);
  ASSERT_EQ(built.exit_code, 0) << built.output;
  // The count is exact: HELLO.ZIP is the one file indexed, so another file in an area changes this
  // text. The wording is German for both languages.
  EXPECT_NE(built.output.find("Dateien indiziert: 1, Befunde: 0"), std::string::npos)
      << built.output;
  EXPECT_TRUE(fs::is_regular_file(freq + "/HD.NAM"));
  // The timer writes the file lists after the index; FILES sends one.
  BoundedResult listed = run_bounded(freq, {bin_dir + "/tolvik", "-L"}, kRunLimitSeconds);
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(read_file(freq + "/ALLFILES.TXT").find("HELLO.ZIP"), std::string::npos);
  BoundedResult checked = run_bounded(freq, {bin_dir + "/varnek", "CFG"}, kRunLimitSeconds);
  EXPECT_EQ(checked.exit_code, 0);
  EXPECT_EQ(checked.output.find("Befund"), std::string::npos) << checked.output;

  // One request for each outcome: a lower-case name that must find HELLO.ZIP, a file that does not
  // exist, and the magic name answered with ALLFILES.TXT.
  write_file(freq + "/call.req", "hello.zip\r\nNIX.ZIP\r\nFILES\r\n");
  // The call file names the request list and the response list by full path; the latter is read
  // back below.
  write_file(freq + "/call.srf", "Sysop Erika Test\r\nAKA 2:5020/1@fidonet\r\nBaud 115200\r\n"
                                 "RequestList " + freq + "/call.req\r\nResponseList " + freq +
                                     "/call.rsp\r\nRemoteStatus PROTECTED\r\n"
                                     "SystemStatus LISTED\r\n");
  BoundedResult call =
      run_bounded(freq, {bin_dir + "/varnek", freq + "/call.srf", "1"}, kRunLimitSeconds);
  ASSERT_EQ(call.exit_code, 0) << call.output;
  // The reply and the requested file, nothing sent along.
  std::string list = read_file(freq + "/call.rsp");
  std::vector<std::string> packets = packets_made(list);
  // One packet means the report alone, and makes packets[0] valid. The comparison below then fixes
  // the whole list, including its order.
  ASSERT_EQ(packets.size(), 1u) << list;
  // Magic names are served before the index is searched.
  EXPECT_EQ(list, "=" + packets[0] + "\r\n+" + freq + "/ALLFILES.TXT\r\n+" + area +
                      "/HELLO.ZIP\r\n");
  // Shows that the rewritten configuration was used: the packet lies in the pkt directory created
  // above.
  EXPECT_EQ(packets[0].rfind(freq + "/pkt/", 0), 0u) << packets[0];
  // The starter's log is UTF-8 with LF line ends.
  std::string log = read_file(logs + "/VARNEK1.LOG");
  // An empty log would pass the CR check below without having been written.
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.find('\r'), std::string::npos) << log;

  BoundedResult shown = run_bounded(freq, {bin_dir + "/pktview", packets[0]}, kRunLimitSeconds);
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  // The sender, the greeting and the not-found line depend on the language. In "6  Ein Gruss" the
  // 6 is the size of "hello\n", and the description comes from FILES.BBS, so it is German in both
  // runs.
  for (const std::string& line :
       {std::string(texts.from_line), std::string("To       Erika Test (2:5020/1)\n"),
        std::string("         ^ACHRS: CP437 2\n"), std::string(texts.greeting),
        std::string("6  Ein Gruss\n"), std::string(texts.not_found)}) {
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
  }
}
