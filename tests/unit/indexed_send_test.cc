// Tests of sending one indexed file: its outcomes, the pass's index files, the list and the report.
#include "varnek/requests/indexed_send.h"

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/host/files.h"
#include "varnek/requests/pass_files.h"
#include "varnek/run/fatal.h"
#include "varnek/run/log.h"
#include "varnek/run/run.h"

namespace fs = std::filesystem;

namespace {

// A Run with an index set, its areas and the call's files in a scratch
// directory.
class SendIndexedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / "varnek_unit" /
           (std::string(info->test_suite_name()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "OPEN");
    fs::create_directories(dir_ / "TMP");
    text_ = dir_.string() + "/";
    run_.session.responselist = text_ + "resp.lst";
    run_.packet.reply_packet_path = text_ + "reply.pkt";
    run_.settings.hd.path_index = text_ + "hd.pth";
    run_.settings.hd.desc_index = text_ + "hd.dsc";
    run_.settings.cd.path_index = text_ + "cd.pth";
    run_.settings.cd.desc_index = text_ + "cd.dsc";
    run_.call.access_level = 2;
    for (const char* set : {"hd", "cd"}) {
      HostFile paths, descs;
      paths.open(text_ + set + ".pth", OpenMode::kCreate);
      descs.open(text_ + set + ".dsc", OpenMode::kCreate);
      IndexSetWriter writer;
      writer.append_path(paths, {text_ + "OPEN\\", "", 1});
      writer.append_path(paths, {text_ + "OPEN\\", "  GEHEIM ", 1});
      writer.append_path(paths, {text_ + "OPEN\\", "GEHEIM", 3});
      writer.append_desc(descs, {std::string(set) + " text"});
    }
    std::ofstream(dir_ / "OPEN" / "FOO.ZIP", std::ios::binary) << "12345";
    open_log(run_, text_ + "varnek.log");
  }
  void TearDown() override {
    close_log(run_);
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::string text_;  // the scratch directory as a path text, with "/"
  ::Run run_;
};

TEST_F(SendIndexedFileTest, OutcomesInTheirOrder) {
  struct Case {
    const char* what;
    MainIndexRecord record;
    const char* password;
    RequestOutcome state;
  } cases[] = {
      {"open area takes any password", {"FOO.ZIP", 1, 1, 0}, "EGAL", RequestOutcome::kDone},
      {"trimmed area password", {"FOO.ZIP", 2, 1, 0}, "GEHEIM", RequestOutcome::kDone},
      {"wrong password", {"FOO.ZIP", 2, 1, 0}, "GEHEIMX", RequestOutcome::kPassErr},
      {"no password", {"FOO.ZIP", 2, 1, 0}, "", RequestOutcome::kPassErr},
      {"case counts", {"FOO.ZIP", 2, 1, 0}, "geheim", RequestOutcome::kPassErr},
      // The right password does not help below the area's level.
      {"access before password", {"FOO.ZIP", 3, 1, 0}, "GEHEIM", RequestOutcome::kNoAccess},
      {"access with wrong password", {"NONE.ZIP", 3, 1, 0}, "X", RequestOutcome::kNoAccess},
      {"path record outside", {"FOO.ZIP", 4, 1, 0}, "", RequestOutcome::kNotSend},
      {"path record zero", {"FOO.ZIP", 0, 1, 0}, "", RequestOutcome::kNotSend},
      {"description outside", {"FOO.ZIP", 1, 2, 0}, "", RequestOutcome::kNotSend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    EXPECT_EQ(send_indexed_file(run_, c.record, c.password), c.state);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nFile     " + c.record.name);
  }
  // Two files were sent, each counted once.
  EXPECT_EQ(run_.counters.plain_bytes_sent, 10);
  EXPECT_EQ(run_.counters.total_bytes_sent, 10);
  EXPECT_EQ(run_.counters.files_sent, 0);  // the request loop counts files
  std::string full = text_ + "OPEN\\FOO.ZIP";
  std::string host = (dir_ / "OPEN" / "FOO.ZIP").string();
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), host + "\r\n" + host + "\r\n");
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  hd text\r\nFOO.ZIP              5  hd text\r\n");
  // The log and the pass's path and description index, held for the pass
  // and read through those descriptors; closed with it.
  EXPECT_EQ(open_file_count(), 3);
  close_pass_index_files(run_);
  EXPECT_EQ(open_file_count(), 1);
}

// The pass's path and description index are read through the descriptors
// opened for the pass: a set renamed into place (or removed) under them
// changes nothing until the next pass opens its files.
TEST_F(SendIndexedFileTest, APassReadsTheIndexFilesItOpened) {
  open_pass_index_files(run_);
  fs::create_directories(dir_ / "NEW");
  std::ofstream(dir_ / "NEW" / "FOO.ZIP", std::ios::binary) << "123";
  {
    HostFile paths, descs;
    paths.open(text_ + "new.pth", OpenMode::kCreate);
    descs.open(text_ + "new.dsc", OpenMode::kCreate);
    IndexSetWriter writer;
    writer.append_path(paths, {text_ + "NEW\\", "", 1});
    writer.append_desc(descs, {"new text"});
  }
  fs::rename(dir_ / "new.pth", dir_ / "hd.pth");
  fs::rename(dir_ / "new.dsc", dir_ / "hd.dsc");
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  // The next pass opens the set that stands under the names now.
  close_pass_index_files(run_);
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  // Removed under a pass, the files are still read through its descriptors.
  fs::remove(dir_ / "hd.pth");
  fs::remove(dir_ / "hd.dsc");
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  hd text\r\nFOO.ZIP              3  new text\r\n"
            "FOO.ZIP              3  new text\r\n");
  close_pass_index_files(run_);
}

// The files of an area after its first are opened in its held directory;
// one there only in another case, or missing, is found (or not) as before,
// and a change of area holds the next area's directory.
TEST_F(SendIndexedFileTest, FilesOfAnAreaAreFoundAsWrittenOrInAnotherCase) {
  std::ofstream(dir_ / "OPEN" / "bar.zip", std::ios::binary) << "123";
  testing::internal::CaptureStdout();
  const struct {
    MainIndexRecord record;
    RequestOutcome state;
  } sends[] = {
      {{"FOO.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"BAR.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"GONE.ZIP", 1, 1, 0}, RequestOutcome::kNotSend},
      {{"FOO.ZIP", 1, 1, 0}, RequestOutcome::kDone},
      {{"BAR.ZIP", 2, 1, 0}, RequestOutcome::kDone},
      {{"FOO.ZIP", 2, 1, 0}, RequestOutcome::kDone},
  };
  for (const auto& send : sends) {
    SCOPED_TRACE(send.record.name);
    EXPECT_EQ(send_indexed_file(run_, send.record, "GEHEIM"), send.state);
  }
  testing::internal::GetCapturedStdout();
  const std::string foo = (dir_ / "OPEN" / "FOO.ZIP").string() + "\r\n";
  const std::string bar = (dir_ / "OPEN" / "bar.zip").string() + "\r\n";
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), foo + bar + foo + bar + foo);
  // Only the log and the pass's two index files are files of the run.
  EXPECT_EQ(open_file_count(), 3);
  close_pass_index_files(run_);
}

TEST_F(SendIndexedFileTest, MissingFileIsReportedAndNothingWritten) {
  run_.counters.last_size = 77;
  testing::internal::CaptureStdout();
  EXPECT_EQ(send_indexed_file(run_, {"GONE.ZIP", 1, 1, 0}, ""), RequestOutcome::kNotSend);
  std::string full = text_ + "OPEN\\GONE.ZIP";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nFile     GONE.ZIP\nErr:     File " + full + " nicht vorhanden !\n");
  EXPECT_EQ(run_.counters.plain_bytes_sent, 0);
  EXPECT_EQ(run_.counters.last_size, 77);
  EXPECT_FALSE(fs::exists(dir_ / "resp.lst"));
  EXPECT_FALSE(fs::exists(dir_ / "reply.pkt"));
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Fehlt) " + full + "\r\n"), std::string::npos) << log;
}

TEST_F(SendIndexedFileTest, SizeIsLoggedAndKeptAsTheLastSize) {
  run_.counters = Counters{2, 2, 100, 300, 0};
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run_.counters.last_size, 5);
  EXPECT_EQ(run_.counters.plain_bytes_sent, 105);
  EXPECT_EQ(run_.counters.total_bytes_sent, 305);
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Sende         5) " + text_ + "OPEN\\FOO.ZIP\r\n"), std::string::npos)
      << log;
}

TEST_F(SendIndexedFileTest, ListAndReportThatCannotBeWritten) {
  // A response list that cannot be opened is logged and the file still
  // counts as sent.
  run_.session.responselist = text_ + "NODIR/resp.lst";
  testing::internal::CaptureStdout();
  EXPECT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  std::string log = read_bytes(dir_ / "varnek.log");
  EXPECT_NE(log.find(" - (Can't open Responselist) " + text_ + "NODIR/resp.lst\r\n"),
            std::string::npos)
      << log;
  // A report that cannot take the file's rows ends the run.
  run_.packet.reply_packet_path = text_ + "NODIR/reply.pkt";
  EXPECT_EXIT(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""),
              testing::ExitedWithCode(exit_status(ExitCode::kFatal)), "");
}

TEST_F(SendIndexedFileTest, CdFileIsStagedOnlyWithTempdir) {
  run_.pass = IndexSet::kCd;
  std::string host = (dir_ / "OPEN" / "FOO.ZIP").string();
  // The call's own directory below TEMPDIR is named after its process.
  std::string staged = (dir_ / "TMP" / std::to_string(getpid()) / "FOO.ZIP").string();
  struct Case {
    const char* tempdir;
    std::string line;
    bool copied;
  } cases[] = {
      {"", host + "\r\n", false},
      {"TMP", "^" + staged + "\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tempdir);
    fs::remove(dir_ / "resp.lst");
    fs::remove(dir_ / "TMP" / "FOO.ZIP");
    run_.settings.tempdir = *c.tempdir ? text_ + c.tempdir : "";
    testing::internal::CaptureStdout();
    ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 1}, ""), RequestOutcome::kDone);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_bytes(dir_ / "resp.lst"), c.line);
    EXPECT_EQ(fs::exists(staged), c.copied);
    if (c.copied) {
      EXPECT_EQ(read_bytes(staged), "12345");
    }
  }
  // The CD pass reads the CD description index.
  EXPECT_EQ(read_bytes(dir_ / "reply.pkt"),
            "FOO.ZIP              5  cd text\r\nFOO.ZIP              5  cd text\r\n");
  // A file of the CD pass without on_cd stays where it is.
  fs::remove(dir_ / "resp.lst");
  testing::internal::CaptureStdout();
  ASSERT_EQ(send_indexed_file(run_, {"FOO.ZIP", 1, 1, 0}, ""), RequestOutcome::kDone);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read_bytes(dir_ / "resp.lst"), host + "\r\n");
}

}  // namespace
