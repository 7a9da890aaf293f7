// The project builds and links its test binary.
#include <gtest/gtest.h>

#include "console/console.h"

TEST(Utilities, ClampAndCharAt) {
  EXPECT_EQ(Clamp(5, 1, 3), 3);
  EXPECT_EQ(CharAt("abc", 3), 'c');
  EXPECT_EQ(CharAt("abc", 4), -1);
}
