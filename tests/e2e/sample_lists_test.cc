// The sample systems: tolvik -L writes their file lists, and a call for FILES and NEWFILES gets them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct Sample {
  const char* dir;        // below the samples
  const char* srf;        // the sample session file
  const char* request;    // the request list it names
  const char* response;   // the response list it names
  const char* packets;    // the packet directory of its varnek.cfg
  const char* all_files;  // the lists its tolvik.cfg names
  const char* new_files;
  std::vector<std::string> lines;  // lines the list of all files holds
};

TEST(SampleListsE2E, CallForFilesGetsTheGeneratedLists) {
  const Sample samples[] = {
      {"", "anruf.srf", "anruf.req", "anruf.rsp", "pakete", "dateien/ALLFILES.TXT",
       "dateien/NEUEDAT.TXT",
       {"Werkzeuge\r", "=========\r", "PACKER.ZIP        12244 ",
        "                                   ZIP, ARJ und LHA, auch verschachtelt\r",
        "infozip-3.0.tar.gz\r", "Nodelisten\r", "Nodeliste vom 16.12.2024 (Tag 350)\r"}},
      {"en", "call.srf", "call.req", "call.rsp", "packets", "files/ALLFILES.TXT",
       "files/NEWFILES.TXT",
       {"Tools\r", "=====\r",
        "                                   ZIP, ARJ and LHA, nested ones too\r",
        "infozip-3.0.tar.gz\r", "Nodelists\r", "Nodelist of 16 December 2024 (day 350)\r"}},
  };
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.dir);
    Scratch s(std::string("SampleLists_") + (sample.dir[0] ? sample.dir : "de"));
    const std::string from = SAMPLES_DIR + std::string("/") + sample.dir;
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
      if (entry.path().filename() == "en") continue;
      std::filesystem::copy(entry.path(), s.path(entry.path().filename().string()),
                            std::filesystem::copy_options::recursive);
    }
    s.make_dir(sample.packets);
    s.make_dir("temp");
    ASSERT_EQ(s.tolvik({"-H"}).exit_code, 0);
    ProgramResult listed = s.tolvik({"-L"});
    ASSERT_EQ(listed.exit_code, 0) << listed.out << listed.err;
    EXPECT_NE(listed.err.find(", Befunde: 0\n"), std::string::npos) << listed.err;
    std::string all = s.read(sample.all_files);
    for (const std::string& line : sample.lines) {
      EXPECT_NE(all.find(line), std::string::npos) << line << "\n" << all;
    }
    // Every file was written a moment ago: every file is new.
    EXPECT_EQ(s.read(sample.new_files), all);

    s.write(sample.request, "FILES\r\nNEWFILES\r\n");
    ProgramResult call = s.varnek({sample.srf, "1"});
    ASSERT_EQ(call.exit_code, 0) << call.out;
    std::string list = s.read(sample.response);
    for (const char* sent : {sample.all_files, sample.new_files}) {
      EXPECT_NE(list.find(std::string(sent) + "\r\n"), std::string::npos) << sent << "\n" << list;
    }
  }
}

}  // namespace
