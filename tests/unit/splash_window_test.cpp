// Where the splash window stands: centred in the primary display's area, with the division
// truncating toward zero, so that a bitmap wider than the screen by an odd number of pixels does
// not move an extra pixel left; the bitmap made for a display scale; the wait setting.
#include <gtest/gtest.h>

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

TEST(ScaledSplash, PercentAndBitmapNameForTheScale) {
  struct Row {
    int dpi;
    const char* path;
    const char* expected;
  };
  const Row rows[] = {
      {96, "/opt/app/splash.bmp", ""},  // 100 %: the bitmap itself
      {0, "/opt/app/splash.bmp", ""},   // unknown resolution counts as 100 %
      {144, "/opt/app/splash.bmp", "/opt/app/splash@150pct.bmp"},
      {192, "/opt/app/splash.bmp", "/opt/app/splash@2x.bmp"},
      {288, "splash.bmp", "splash@3x.bmp"},
      {120, "C:\\App\\splash.BMP", "C:\\App\\splash@125pct.BMP"},
      {168, "splash.bmp", "splash@175pct.bmp"},
      {97, "splash.bmp", "splash@101pct.bmp"},                         // rounded, not cut
      {192, "/opt/my.app/splash", "/opt/my.app/splash@2x"},            // a dot in a folder only
      {192, "C:\\my.app\\splash", "C:\\my.app\\splash@2x"},            // the same with backslashes
      {192, "/opt/app/splash.old.bmp", "/opt/app/splash.old@2x.bmp"},  // the last dot
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CString(ScaledBitmapName(row.path, ScalePercent(row.dpi))), CString(row.expected))
        << row.dpi << " " << row.path;
  }
}

TEST(ScaledSplash, WaitSetting) {
  struct Row {
    const char* text;
    long ms;
  };
  const Row rows[] = {
      {"", 0},
      {"0", 0},
      {"-3", 0},
      {"abc", 0},
      {"5s", 0},
      {"3", 3000},
      {" 3 ", 3000},
      {"2.5", 2500},
      {".25", 250},
      {"1.2345", 1234},
      {"0.0004", 0},
      {"1 2", 0},
      {"+3", 0},
      {".", 0},
      {"99999999999999999999", 24L * 60 * 60 * 1000},  // clamped to a day, no overflow
  };
  for (const Row& row : rows)
    EXPECT_EQ(ParseSplashWait(row.text), row.ms) << '"' << row.text << '"';
}

}  // namespace
