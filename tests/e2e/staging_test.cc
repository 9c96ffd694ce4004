// End-to-end: CD files staged privately per call and checked; the response list around services.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "packet_checks.h"
#include "served_fixture.h"
#include "test_system.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A CD set with CD.ZIP and a hard-disk set with HD.ZIP; staging below
// STAGE/1 for task 1.
class StagingE2E : public served::ServedCall {
 protected:
  // Tests change config_ after this and before write_call or call, either adding a line or
  // replacing the whole list.
  void SetUp() override {
    ServedCall::SetUp();
    write_set("HD", {{"AREA\\", "", 1}}, {{"HD.ZIP", 1, "von Platte"}});
    write_set("CD", {{"CDROM\\", "", 1}}, {{"CD.ZIP", 1, "von CD"}});
    file("AREA/HD.ZIP", 10);
    // The size matters: 20000 bytes exceed the 16384-byte file limit that one failing case sets,
    // while the 10 bytes of HD.ZIP stay well below it.
    s_.write("CDROM/CD.ZIP", std::string(20000, 'c'));
    s_.make_dir("STAGE");
    config_ = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC",
               "TEMPDIR STAGE", "MAILER BINKD"};
  }
  // The files below STAGE/1, relative to it.
  Lines staged_files() const {
    Lines found;
    // With an error code the iterator starts at its end when STAGE/1 is missing, so the result is
    // an empty list instead of an exception.
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(s_.path("STAGE/1"), none)) {
      // Directories are skipped, so an empty one left behind does not count. The order of the
      // names is unspecified; callers compare only an empty list or its size.
      if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), s_.path("STAGE/1")));
    }
    return found;
  }
};

TEST_F(StagingE2E, ALinkAtTheOldStagingNameIsNeverWrittenThrough) {
  s_.write("VICTIM.TXT", "VICTIM");
  s_.make_dir("STAGE/1");
  // Opening STAGE/1/CD.ZIP for writing would follow this link and put the 20000 bytes into
  // VICTIM.TXT.
  fs::create_symlink(s_.path("VICTIM.TXT"), s_.path("STAGE/1/CD.ZIP"));
  ProgramResult r = call({"CD.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines lines = listed();
  ASSERT_EQ(lines.size(), 1u);
  std::string staged = staged_copy(lines[0], "=", "STAGE/1");
  ASSERT_NE(staged, "") << lines[0];
  EXPECT_EQ(s_.read(staged), std::string(20000, 'c'));
  EXPECT_EQ(s_.read("VICTIM.TXT"), "VICTIM");
}

TEST_F(StagingE2E, AFailedCopyIsNotListedNotSentAndLeavesNothing) {
  struct Case {
    const char* what;
    const char* tempdir_line;
    bool limit_file_size;
    const char* shown;  // the path shown begins so
  } cases[] = {
      // The CD file is larger than any file of the run may grow.
      {"copy fails half way", "TEMPDIR STAGE", true, "STAGE\\1\\"},
      {"TEMPDIR unusable", "TEMPDIR NOTADIR", false, "NOTADIR\\1\\"},
  };
  // NOTADIR is a regular file, so no task directory can be made below it.
  s_.write("NOTADIR", "a file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    config_ = {"CDMAININDEX CD.IDX", "CDMAINPATHINDEX CD.PTH", "CDMAINDESCINDEX CD.DSC",
               c.tempdir_line};
    // Emptied for each case, so that the log checks below see the lines of this run only.
    s_.write("VARNEK.LOG", "");
    write_call({"CD.ZIP", "HD.ZIP"});
    // The limit is inherited by varnek: the copy of CD.ZIP fails past byte 16384, while the short
    // response list and log still fit.
    ProgramResult r = c.limit_file_size
                          ? s_.run("prlimit", {"--fsize=16384", varnek_path(), "call.srf", "1"})
                          : s_.varnek({"call.srf", "1"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::size_t shown = r.out.find(std::string("\nErr:     File ") + c.shown);
    ASSERT_NE(shown, std::string::npos) << r.out;
    // Searched from the prefix onwards, because the part of the path between the prefix and the
    // name is not fixed.
    std::size_t end = r.out.find("\\CD.ZIP nicht vorhanden !\n", shown);
    EXPECT_NE(end, std::string::npos) << r.out;
    EXPECT_EQ(listed(), Lines{host("AREA/HD.ZIP")});
    EXPECT_EQ(sent_rows(), Lines{"HD.ZIP              10  von Platte"});
    EXPECT_EQ(refusal_rows(), Lines{"CD.ZIP        Nicht gefunden"});
    EXPECT_EQ(footer(), "ENDE 1/1/0/1");
    std::string log = s_.read("VARNEK.LOG");
    EXPECT_NE(log.find(" - (Fehlt) " + std::string(c.shown)), std::string::npos) << log;
    EXPECT_EQ(log.find("CDROM\\CD.ZIP"), std::string::npos) << log;  // never "(Sende"
    EXPECT_EQ(staged_files(), Lines{});
  }
}

TEST_F(StagingE2E, OverlappingCallsOfOneTaskEachKeepTheirCopy) {
  // Each call gets its own session file and response list, so the two results can be read apart;
  // both keep the default request list.
  for (const char* n : {"A", "B"}) {
    test_system::Caller caller;
    caller.sysop = "Anrufer " + std::string(n);
    caller.response_list = "rsp" + std::string(n) + ".lst";
    s_.write(std::string("call") + n + ".srf", test_system::session_text(caller));
  }
  write_call({"CD.ZIP"});
  // Both calls start before either is waited for, and both run as task 1, so they share STAGE/1.
  pid_t a = packets::start_varnek(s_, {"callA.srf", "1"}, "outA.txt");
  pid_t b = packets::start_varnek(s_, {"callB.srf", "1"}, "outB.txt");
  ASSERT_EQ(wait_for_exit(a), 0) << s_.read("outA.txt");
  ASSERT_EQ(wait_for_exit(b), 0) << s_.read("outB.txt");
  Lines copies;
  for (const char* list : {"rspA.lst", "rspB.lst"}) {
    Lines lines = served::crlf_lines(s_.read(list));
    ASSERT_EQ(lines.size(), 2u) << list;
    copies.push_back(staged_copy(lines[1], "=", "STAGE/1"));
    ASSERT_NE(copies.back(), "") << lines[1];
  }
  ASSERT_NE(copies[0], copies[1]);
  // The mailer of call A sends its copy and deletes it; B's stays whole.
  fs::remove(s_.path(copies[0]));
  EXPECT_EQ(s_.read(copies[1]), std::string(20000, 'c'));
  // A later call removes A's empty directory and keeps B's.
  ProgramResult r = call({"CD.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  // The parent of a staged copy is the directory private to its call, empty now that the copy is
  // gone.
  EXPECT_FALSE(s_.exists(fs::path(copies[0]).parent_path().string()));
  EXPECT_TRUE(s_.exists(copies[1]));
  // The two files are B's copy and the one staged by the third call.
  EXPECT_EQ(staged_files().size(), 2u);
}

TEST_F(StagingE2E, AServiceAppendsToTheHeldListBetweenOurLines) {
  // The script appends one line, ended by CR LF and holding its second argument, to the file named
  // by its third.
  s_.write("SVC.SH", "#!/bin/sh\nprintf '+/srv/%s\\r\\n' \"$2\" >> \"$3\"\n");
  fs::permissions(s_.path("SVC.SH"), fs::perms::owner_all);
  config_.push_back("SERVICE INFO SVC.SH");
  // INFO is asked for before HD.ZIP, so the service runs before the last line is written.
  ProgramResult r = call({"INFO", "HD.ZIP"});
  ASSERT_EQ(r.exit_code, 0) << r.out;
  Lines lines = response();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 1), "=");
  // The service's line stands whole in second place only if the first line reached the file before
  // the service ran and the last was added behind it, not over it.
  EXPECT_EQ(lines[1], "+/srv/1");
  EXPECT_EQ(lines[2], "+" + host("AREA/HD.ZIP"));
}

}  // namespace
