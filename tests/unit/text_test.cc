// Tests of the shared text helpers.
#include "common/text.h"

#include <gtest/gtest.h>

TEST(TextTest, Placeholder) { EXPECT_EQ(text_pos("ABC", "B"), 2); }
