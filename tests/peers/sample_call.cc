// The sample system answering its sample call, with programs from a given directory.
#include "sample_call.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kRunLimitSeconds = 30;

}  // namespace

bool executable(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR);
}

void expect_sample_call_answered(const std::string& bin_dir, const std::string& samples_dir,
                                 const ShortDir& top) {
  const std::string system = top.sub("system");
  fs::copy(samples_dir, system, fs::copy_options::recursive);
  fs::create_directories(system + "/pakete");
  fs::create_directories(system + "/temp");

  BoundedResult built = run_bounded(system, {bin_dir + "/tolvik", "-H"}, kRunLimitSeconds);
  ASSERT_EQ(built.exit_code, 0) << built.output;
  EXPECT_EQ(built.output.find("???????"), std::string::npos) << built.output;

  BoundedResult call = run_bounded(system, {bin_dir + "/varnek", "anruf.srf", "1"}, kRunLimitSeconds);
  ASSERT_EQ(call.exit_code, 0) << call.output;
  std::string list = read_file(system + "/anruf.rsp");
  ASSERT_EQ(list.compare(0, 1, "="), 0) << list;
  std::string reply = list.substr(1, list.find('\r') - 1);

  BoundedResult shown = run_bounded(system, {bin_dir + "/pktview", reply}, kRunLimitSeconds);
  ASSERT_EQ(shown.exit_code, 0) << shown.output;
  for (const char* line :
       {"From     Hans Mueller (2:5020/2)\n", "To       Erika Test (2:5020/1)\n",
        "Subject  Dein Filerequest\n", "         ^AMSGID: 2:5020/2 ",
        "Deine Grenzen f\xC3\xBCr diesen Anruf:\n", "\xE2\x96\xA0 Dein Requestauftrag:\n",
        "INTERN.ZIP    Passwort fehlt oder ist falsch\n"}) {
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << "\n" << shown.output;
  }
}
