// Where the splash window stands: centred, with the division truncating toward zero, so that a
// bitmap wider than the screen by an odd number of pixels does not move an extra pixel left.
#include <gtest/gtest.h>

#include "splash/splash_window.h"

namespace {

TEST(CenterSplash, CentresWithTruncatingDivision) {
  struct Row {
    int screenWidth, screenHeight, width, height, x, y;
  };
  const Row rows[] = {
      {1024, 738, 400, 300, 312, 219},  // the usual case
      {1024, 768, 401, 301, 311, 233},  // odd remainders are cut, not rounded
      {1024, 768, 1024, 768, 0, 0},     // exactly the screen
      {1024, 768, 1025, 769, 0, 0},     // one pixel larger: -1 / 2 is 0, not -1
      {1024, 768, 1027, 771, -1, -1},   // three pixels larger
      {0, 0, 400, 300, -200, -150},     // no screen size at all
  };
  for (const Row& row : rows) {
    const SplashPosition position =
        CenterSplash(row.screenWidth, row.screenHeight, row.width, row.height);
    EXPECT_EQ(position.x, row.x) << row.screenWidth << " - " << row.width;
    EXPECT_EQ(position.y, row.y) << row.screenHeight << " - " << row.height;
  }
}

}  // namespace
