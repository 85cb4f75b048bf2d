// Where the splash window stands: centred in the primary display's area, with the division
// truncating toward zero, so that a bitmap wider than the screen by an odd number of pixels does
// not move an extra pixel left; and which area counts as the primary display on X11.
#include <gtest/gtest.h>

#include "platform/posix/screen_choice.h"
#include "splash/splash_window.h"

namespace {

TEST(CenterSplash, CentresWithTruncatingDivision) {
  struct Row {
    platform::WindowRect area;
    int width, height, x, y;
  };
  const Row rows[] = {
      {{0, 0, 1024, 738}, 400, 300, 312, 219},  // the usual case
      {{0, 0, 1024, 768}, 401, 301, 311, 233},  // odd remainders are cut, not rounded
      {{0, 0, 1024, 768}, 1024, 768, 0, 0},     // exactly the screen
      {{0, 0, 1024, 768}, 1025, 769, 0, 0},     // one pixel larger: -1 / 2 is 0, not -1
      {{0, 0, 1024, 768}, 1027, 771, -1, -1},   // three pixels larger
      {{0, 0, 0, 0}, 400, 300, -200, -150},     // no screen size at all
      // A monitor that does not start at the origin: the right one of two side by side.
      {{1920, 0, 3200, 1024}, 400, 300, 2360, 362},
      {{-1280, 200, 0, 1224}, 401, 300, -841, 562},  // left of the origin, lower down
  };
  for (const Row& row : rows) {
    const SplashPosition position = CenterSplash(row.area, row.width, row.height);
    EXPECT_EQ(position.x, row.x) << row.area.left << ".." << row.area.right << " - " << row.width;
    EXPECT_EQ(position.y, row.y) << row.area.top << ".." << row.area.bottom << " - " << row.height;
  }
}

using platform::WindowRect;
using platform::posix::Monitor;

bool Same(const WindowRect& a, const WindowRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ChoosePrimaryArea, PrimaryOutputThenFirstXineramaScreenThenWholeScreen) {
  const WindowRect screen = {0, 0, 3200, 1200};
  const WindowRect left = {0, 0, 1920, 1200};
  const WindowRect right = {1920, 0, 3200, 1024};
  struct Row {
    const char* name;
    std::vector<Monitor> randr;
    std::vector<WindowRect> xinerama;
    WindowRect expected;
  };
  const Row rows[] = {
      {"primary on the right", {{left, false}, {right, true}}, {left, right}, right},
      {"primary on the left", {{left, true}, {right, false}}, {right, left}, left},
      {"no primary: first Xinerama screen", {{left, false}, {right, false}}, {right, left}, right},
      {"no RandR: first Xinerama screen", {}, {right, left}, right},
      {"neither: the whole screen", {}, {}, screen},
      {"RandR without primary, no Xinerama", {{left, false}}, {}, screen},
  };
  for (const Row& row : rows) {
    EXPECT_TRUE(
        Same(platform::posix::ChoosePrimaryArea(row.randr, row.xinerama, screen), row.expected))
        << row.name;
  }
}

}  // namespace
