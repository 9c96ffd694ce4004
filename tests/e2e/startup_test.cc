// End-to-end tests of varnek's start-up.
#include <gtest/gtest.h>

#include "harness.h"

TEST(StartupE2E, Placeholder) {
  Scratch s;
  ProgramResult r = s.varnek({});
  EXPECT_EQ(r.exit_code, 0);
}
