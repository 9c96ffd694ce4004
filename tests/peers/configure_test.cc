// Configuring the source tree: without GoogleTest the programs stay, the tests are off.
#include <gtest/gtest.h>

#include <string>

#include "peer_support.h"

namespace {

// Configures the source tree into a scratch directory with the GoogleTest lookup switched off,
// then lists the targets of the result to see that the programs are there and unit_tests is not.
constexpr int kConfigureLimitSeconds = 120;

TEST(Configure, WithoutGoogleTestKeepsTheProgramsAndSaysTestsAreOff) {
  ShortDir top;
  const std::string tree = top.sub("tree");
  const std::string cmake = find_program("cmake");
  // The CMAKE_DISABLE_FIND_PACKAGE_GTest switch makes find_package fail even where GoogleTest is
  // installed.
  BoundedResult configured =
      run_bounded(top.path(),
                  {cmake, "-S", VARNEK_SOURCE_DIR, "-B", tree, "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                   "-DVARNEK_BENCH=OFF"},
                  kConfigureLimitSeconds);
  ASSERT_EQ(configured.exit_code, 0) << configured.output;
  EXPECT_NE(configured.output.find("GoogleTest not found: the tests are off"), std::string::npos)
      << configured.output;

  // The help target only lists target names, so nothing gets compiled.
  BoundedResult targets =
      run_bounded(top.path(), {cmake, "--build", tree, "--target", "help"}, kConfigureLimitSeconds);
  ASSERT_EQ(targets.exit_code, 0) << targets.output;
  // The line end closes each name, so "... package\n" does not match "... package_source".
  for (const char* program : {"... varnek\n", "... tolvik\n", "... pktview\n", "... package\n"}) {
    EXPECT_NE(targets.output.find(program), std::string::npos) << program << targets.output;
  }
  EXPECT_EQ(targets.output.find("unit_tests"), std::string::npos) << targets.output;
}

}  // namespace
