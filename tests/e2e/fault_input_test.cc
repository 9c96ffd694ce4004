// End-to-end: damaged and oversized inputs give a clear outcome, no crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/host/files.h"
#include "common/index_records.h"
#include "harness.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongLine = 100000;

struct Entry {
  std::string name;
  int32_t path_no;
  int32_t desc_no;
};

// A served call of FOO.ZIP from AREA, with every text input present; the
// cases change one input.
class Call {
 public:
  Call() {
    test_system::MinimalSystem system;
    system.password_file = "PASSWORT.CFG";
    system.config =
        "VNNOTFOUND NOTFOUND.TXT\r\nSENDMAIL NEWS.TXT\r\nTEXTFILENOTFOUND Nicht gefunden\r\n";
    system.footer_text = "ENDE @ESFILES\r\n";
    system.empty_index_set = false;
    config_ = test_system::config_text(system);
    session_ = test_system::session_text(test_system::Caller{});
    requests_ = "FOO.ZIP\r\nBAR.ZIP\r\nMISSING.ZIP\r\n";
    test_system::write_system_files(s_, system);
    s_.write("NOTFOUND.TXT", "NICHT DA\r\n");
    s_.write("PASSWORT.CFG", "2:240/5 PKTPW\r\n");
    s_.write("NEWS.TXT", "Neues\r\n");
    s_.write("AREA/FOO.ZIP", "foo");
    s_.write("AREA/BAR.ZIP", "bar");
    write_index({{"FOO.ZIP", 1, 1}, {"BAR.ZIP", 1, 2}});
  }

  void write_index(const std::vector<Entry>& entries) const {
    HostFile main, paths, descs;
    ASSERT_TRUE(main.open(s_.path("HD.IDX"), OpenMode::kCreate));
    ASSERT_TRUE(paths.open(s_.path("HD.PTH"), OpenMode::kCreate));
    ASSERT_TRUE(descs.open(s_.path("HD.DSC"), OpenMode::kCreate));
    IndexSetWriter writer;
    writer.append_path(paths, PathIndexRecord{"AREA\\", "", 1});
    writer.append_path(paths, PathIndexRecord{"AREA\\", "", 1});
    for (const Entry& entry : entries) {
      writer.append_main(main, MainIndexRecord{entry.name, entry.path_no, entry.desc_no, 0});
    }
    writer.append_desc(descs, DescIndexRecord{"Erste"});
    writer.append_desc(descs, DescIndexRecord{"Zweite"});
  }

  // Cuts a file to its first size bytes.
  void truncate(const std::string& name, std::size_t size) const {
    fs::resize_file(s_.path(name), size);
  }

  ProgramResult run() {
    write_inputs();
    return s_.varnek({"call.srf", "1"});
  }

  void write_inputs() const {
    s_.write("varnek.cfg", config_);
    s_.write("call.srf", session_);
    s_.write("call.req", requests_);
  }

  // Runs with the inputs as they are, ended after a while if it hangs.
  ProgramResult run_as_is() const {
    return s_.run("timeout", {"20", varnek_path(), "call.srf", "1"});
  }

  // The files the response list names besides the packets, as paths
  // relative to the scratch directory.
  std::vector<std::string> sent() const {
    std::vector<std::string> names;
    const std::string root = fs::canonical(s_.dir()).string() + "/";
    for (std::string line : split_lines(s_.read("call.rsp"))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '^') continue;
      names.push_back(line.rfind(root, 0) == 0 ? line.substr(root.size()) : line);
    }
    return names;
  }

  std::string reply() const {
    std::vector<std::string> lines = split_lines(s_.read("call.rsp"));
    if (lines.empty() || lines[0].size() < 3) return {};
    std::string path = lines[0].substr(1);
    if (path.back() == '\r') path.pop_back();
    std::string bytes;
    return fs::exists(path) ? s_.read(fs::relative(path, s_.dir()).string()) : bytes;
  }

  std::string log() const { return s_.read("VARNEK.LOG"); }

  Scratch s_;
  std::string config_, session_, requests_;
};

TEST(FaultInputE2E, DamagedIndexRecordsGiveFilesThatAreNotAvailable) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* file;  // cut to size bytes when given
    std::size_t size;
    std::vector<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"main index ends mid-record", {{"FOO.ZIP", 1, 1}, {"BAR.ZIP", 1, 2}},
       "HD.IDX", kMainRecordSize + 10, {"AREA/FOO.ZIP"}},
      {"main index shorter than a record", {{"FOO.ZIP", 1, 1}}, "HD.IDX", 27, {}},
      {"path index ends mid-record", {{"FOO.ZIP", 1, 1}, {"BAR.ZIP", 2, 2}},
       "HD.PTH", kPathRecordSize + 50, {"AREA/FOO.ZIP"}},
      {"description index ends mid-record", {{"FOO.ZIP", 1, 1}, {"BAR.ZIP", 1, 2}},
       "HD.DSC", kDescRecordSize + 1, {"AREA/FOO.ZIP"}},
      {"path_no past the path index", {{"FOO.ZIP", 3, 1}, {"BAR.ZIP", 2, 2}}, nullptr, 0,
       {"AREA/BAR.ZIP"}},
      {"path_no zero and negative", {{"FOO.ZIP", 0, 1}, {"BAR.ZIP", -5, 2}}, nullptr, 0, {}},
      {"path_no far past the file", {{"FOO.ZIP", 2147483647, 1}, {"BAR.ZIP", 1, 2}}, nullptr,
       0, {"AREA/BAR.ZIP"}},
      {"desc_no past the description index",
       {{"FOO.ZIP", 1, 3}, {"BAR.ZIP", 1, -2147483647 - 1}}, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.write_index(c.entries);
    if (c.file != nullptr) call.truncate(c.file, c.size);
    ProgramResult r = call.run();
    ASSERT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(call.sent(), c.sent);
    // What was not sent is reported as not found, in the log and the reply.
    std::string log = call.log();
    int not_found = 0;
    for (std::size_t at = log.find("(Not found)"); at != std::string::npos;
         at = log.find("(Not found)", at + 1)) {
      ++not_found;
    }
    EXPECT_EQ(not_found, static_cast<int>(3 - c.sent.size())) << log;
    EXPECT_NE(call.reply().find("ENDE " + std::to_string(c.sent.size()) + "\r\n"), std::string::npos);
  }
}

TEST(FaultInputE2E, SessionFileOfRandomBytes) {
  std::mt19937 random(20261219);
  std::string noise(65536, '\0');
  for (char& c : noise) c = static_cast<char>(random() & 0xFF);
  {
    // Nothing in it names a request list: the run ends through Err: 2.
    SCOPED_TRACE("random bytes only");
    Call call;
    call.session_ = noise;
    ProgramResult r = call.run();
    EXPECT_EQ(r.exit_code, 15) << r.out;
    EXPECT_NE(r.out.find("\nErr: 2. Ich kann die Datei  nicht oeffnen !?!\n"), std::string::npos)
        << r.out;
  }
  {
    // The same bytes (without the Ctrl-Z that would end the file) before
    // the real lines: the call is served.
    SCOPED_TRACE("random bytes before the session");
    Call call;
    std::string prefix = noise;
    std::erase(prefix, '\x1a');
    call.session_ = prefix + "\r\n" + call.session_;
    ProgramResult r = call.run();
    EXPECT_EQ(r.exit_code, 0) << r.out;
    EXPECT_EQ(call.sent(), (std::vector<std::string>{"AREA/FOO.ZIP", "AREA/BAR.ZIP"}));
  }
}

TEST(FaultInputE2E, LinesOfAHundredThousandCharactersInEveryTextInput) {
  const std::string long_line = std::string(kLongLine, 'Q') + "\r\n";
  struct Case {
    const char* input;
    std::string Call::*text;  // or a file written directly
    const char* file;
  };
  const std::vector<Case> cases = {
      {"varnek.cfg", &Call::config_, nullptr},   {"session file", &Call::session_, nullptr},
      {"request list", &Call::requests_, nullptr}, {"header template", nullptr, "HEADER.TXT"},
      {"footer template", nullptr, "FOOTER.TXT"}, {"not-found text", nullptr, "NOTFOUND.TXT"},
      {"password file", nullptr, "PASSWORT.CFG"}, {"mail text file", nullptr, "NEWS.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Call call;
    if (c.text != nullptr) {
      call.*c.text = long_line + call.*c.text;
    } else {
      call.s_.write(c.file, long_line + call.s_.read(c.file));
    }
    ProgramResult r = call.run();
    ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
    EXPECT_EQ(call.sent(), (std::vector<std::string>{"AREA/FOO.ZIP", "AREA/BAR.ZIP"}));
    std::string reply = call.reply();
    EXPECT_NE(reply.find("--- Varnek/2"), std::string::npos);
    if (c.text == &Call::requests_) {
      // Read in pieces: each piece is a request of its own, not found.
      EXPECT_NE(call.log().find("(Not found) " + std::string(79, 'Q')), std::string::npos);
    }
    if (c.file != nullptr && std::string(c.file).find("TXT") != std::string::npos &&
        std::string(c.file) != "NEWS.TXT") {
      // A template line is copied whole, piece after piece.
      EXPECT_NE(reply.find(std::string(kLongLine, 'Q') + "\r\n"), std::string::npos);
    }
  }
}

TEST(FaultInputE2E, TolvikReadsLinesOfAHundredThousandCharacters) {
  Scratch s;
  const std::string long_line = std::string(kLongLine, 'Q') + "\r\n";
  s.make_dir("IDX");
  s.write("tolvik.cfg", long_line +
                            "HDMAININDEX IDX\\MAIN.IDX\r\nHDMAINPATHINDEX IDX\\PATH.IDX\r\n"
                            "HDMAINDESCINDEX IDX\\DESC.IDX\r\nHD A AREA AREA\\FILES.BBS\r\n");
  s.write("AREA/FILES.BBS", long_line + "FOO.ZIP      Ein Werkzeug\r\n");
  ProgramResult r = s.tolvik({"-H"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  std::string main = s.read("IDX/MAIN.IDX");
  ASSERT_EQ(main.size() % kMainRecordSize, 0u);
  ASSERT_GE(main.size(), kMainRecordSize);
  // The last record is the real entry after the long line's pieces.
  EXPECT_EQ(decode_main_record(main.data() + main.size() - kMainRecordSize).name, "FOO.ZIP");
}

// A call takes the first 10,000 request lines; the rest are read and
// dropped, with one log line that counts them (lines not kept anyway, such
// as empty ones, are not counted).
TEST(FaultInputE2E, RequestListOfAHundredThousandLinesFinishes) {
  Call call;
  std::string list = "FOO.ZIP\r\n";
  for (int line = 0; line < 100000; ++line) {
    list += "R" + std::to_string(line) + ".ZIP\r\n";
    if (line % 1000 == 0) list += "\r\nC:\\X\r\n";
  }
  call.requests_ = list + "BAR.ZIP\r\n";
  ProgramResult r = call.run();
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 2000);
  EXPECT_EQ(call.sent(), (std::vector<std::string>{"AREA/FOO.ZIP"}));
  std::string log = call.log();
  EXPECT_NE(log.find("(Not found) R9998.ZIP"), std::string::npos);
  EXPECT_EQ(log.find("R9999.ZIP"), std::string::npos);
  EXPECT_EQ(log.find("BAR.ZIP"), std::string::npos);
  const std::string dropped = " - (Max Requests) 90002 Zeilen verworfen\r\n";
  std::size_t at = log.find(dropped);
  EXPECT_NE(at, std::string::npos) << log.substr(0, 500);
  EXPECT_EQ(log.find(dropped, at + 1), std::string::npos);
  EXPECT_EQ(log.substr(at - 19, 2), "- ");
  std::size_t frec = 0;
  for (std::size_t p = log.find("(Frec) "); p != std::string::npos; p = log.find("(Frec) ", p + 1)) {
    ++frec;
  }
  EXPECT_EQ(frec, 10000u);
  EXPECT_NE(log.find("Gamma End"), std::string::npos);
}

// The log with its times and the random part of packet names masked.
std::string masked_log(const Call& call) {
  std::string log = mask_log_times(call.log());
  for (std::size_t at = log.find(".pkt"); at != std::string::npos; at = log.find(".pkt", at + 1)) {
    if (at >= 8) log.replace(at - 8, 8, "NNNNNNNN");
  }
  return log;
}

// An input that is a FIFO (nobody writing, or a writer that never writes),
// a device that never ends, or a directory is a file that cannot be opened:
// the run ends as it does when the file is missing, and never hangs.
TEST(FaultInputE2E, InputsThatAreNotPlainFilesCountAsMissing) {
  enum class Kind { kFifo, kHeldFifo, kZeroDevice, kDirectory };
  const char* inputs[] = {"call.req", "HEADER.TXT", "NOTFOUND.TXT", "NEWS.TXT", "PASSWORT.CFG"};
  for (const char* input : inputs) {
    Call missing;
    missing.write_inputs();
    fs::remove(missing.s_.path(input));
    ProgramResult expected = missing.run_as_is();
    ASSERT_NE(expected.exit_code, 124);
    for (Kind kind : {Kind::kFifo, Kind::kHeldFifo, Kind::kZeroDevice, Kind::kDirectory}) {
      SCOPED_TRACE(std::string(input) + " kind " + std::to_string(static_cast<int>(kind)));
      Call call;
      call.write_inputs();
      const std::string path = call.s_.path(input);
      fs::remove(path);
      int writer = -1;
      switch (kind) {
        case Kind::kFifo:
        case Kind::kHeldFifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
          // Held open for reading and writing, so a reader would wait for data.
          if (kind == Kind::kHeldFifo) writer = ::open(path.c_str(), O_RDWR);
          break;
        case Kind::kZeroDevice:
          fs::create_symlink("/dev/zero", path);
          break;
        case Kind::kDirectory:
          fs::create_directory(path);
          break;
      }
      ProgramResult r = call.run_as_is();
      if (writer >= 0) ::close(writer);
      EXPECT_EQ(r.exit_code, expected.exit_code) << r.out;
      EXPECT_EQ(r.out, expected.out);
      EXPECT_EQ(masked_log(call), masked_log(missing));
      EXPECT_EQ(call.sent(), missing.sent());
    }
  }
}

// An output that is not a plain file (a FIFO that nobody reads, one that is
// read, a device, a directory) is refused at once, never blocks the call
// and takes no byte: at the log path the call is served without its log
// and says so on the console; at the response-list path the call goes on
// as with a list that cannot be written.
TEST(FaultInputE2E, OutputsThatAreNotPlainFilesAreRefused) {
  enum class Kind { kFifo, kReadFifo, kNullDevice, kDirectory };
  struct Output {
    const char* name;
    const char* console;  // the line the refusal shows, if any
    const char* log;      // what the log holds afterwards, if it is kept
  };
  const Output outputs[] = {
      {"VARNEK.LOG", "\nErr:     Logdatei VARNEK.LOG ist keine Datei, nicht benutzt !\n", nullptr},
      {"call.rsp", nullptr, "(Can't open Responselist) call.rsp\r\n"},
  };
  Call plain;
  plain.write_inputs();
  ProgramResult normal = plain.run_as_is();
  ASSERT_EQ(normal.exit_code, 0);
  for (const Output& output : outputs) {
    for (Kind kind : {Kind::kFifo, Kind::kReadFifo, Kind::kNullDevice, Kind::kDirectory}) {
      SCOPED_TRACE(std::string(output.name) + " kind " + std::to_string(static_cast<int>(kind)));
      Call call;
      call.write_inputs();
      const std::string path = call.s_.path(output.name);
      int reader = -1;
      switch (kind) {
        case Kind::kFifo:
        case Kind::kReadFifo:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
          if (kind == Kind::kReadFifo) reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
          break;
        case Kind::kNullDevice:
          fs::create_symlink("/dev/null", path);
          break;
        case Kind::kDirectory:
          fs::create_directory(path);
          break;
      }
      ProgramResult r = call.run_as_is();
      ASSERT_NE(r.exit_code, 124) << "the call hung";
      EXPECT_EQ(r.exit_code, 0) << r.out;
      if (reader >= 0) {
        char byte;
        EXPECT_LE(::read(reader, &byte, 1), 0) << "a byte went into the FIFO";
        ::close(reader);
      }
      std::error_code ec;
      EXPECT_EQ(fs::is_fifo(path, ec), kind == Kind::kFifo || kind == Kind::kReadFifo);
      if (output.console != nullptr) {
        std::size_t at = r.out.find(output.console);
        EXPECT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(output.console, at + 1), std::string::npos) << r.out;
        EXPECT_EQ(call.sent(), plain.sent());
      } else {
        EXPECT_EQ(r.out.find("Logdatei"), std::string::npos) << r.out;
      }
      if (output.log != nullptr) {
        const std::string log = call.log();
        EXPECT_NE(log.find(output.log), std::string::npos) << log;
      }
    }
  }
}

}  // namespace
