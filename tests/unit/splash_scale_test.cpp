// The splash on scaled displays: the scale a resolution means, the name of the bitmap made for a
// scale, the wait setting, the smooth resampling, and the resolution X11 desktops announce.
#include <gtest/gtest.h>

#include "base/bmp_reader.h"
#include "platform/posix/screen_choice.h"
#include "splash/splash_window.h"

namespace {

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

bmp::Bitmap Make(int width, int height, std::vector<uint32_t> pixels) {
  bmp::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.pixels = std::move(pixels);
  return bitmap;
}

TEST(ScaleSmooth, BlendsNeighboursAndKeepsFlatAreasAndEdges) {
  // Two pixels, black and white, doubled: the outer pixels keep their colour (edges clamp), the
  // inner two lie a quarter of the way toward the other one.
  bmp::Bitmap out;
  ASSERT_TRUE(bmp::ScaleSmooth(Make(2, 1, {0x000000, 0xFFFFFF}), 4, 1, out));
  EXPECT_EQ(out.width, 4);
  EXPECT_EQ(out.height, 1);
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x000000, 0x404040, 0xBFBFBF, 0xFFFFFF}));

  // Channels do not bleed into each other, and vertical works as horizontal.
  ASSERT_TRUE(bmp::ScaleSmooth(Make(1, 2, {0xFF0000, 0x0000FF}), 1, 4, out));
  EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0xFF0000, 0xBF0040, 0x4000BF, 0x0000FF}));

  // A flat picture stays flat at any size, 150 % included.
  ASSERT_TRUE(bmp::ScaleSmooth(Make(3, 2, std::vector<uint32_t>(6, 0x123456)), 5, 3, out));
  EXPECT_EQ(out.pixels, std::vector<uint32_t>(15, 0x123456));

  // The same size gives the same picture.
  const bmp::Bitmap pattern = Make(3, 1, {0x010203, 0xA0B0C0, 0xFFFFFF});
  ASSERT_TRUE(bmp::ScaleSmooth(pattern, 3, 1, out));
  EXPECT_EQ(out.pixels, pattern.pixels);
}

TEST(ScaleSmooth, RefusesWhatCannotBeMade) {
  bmp::Bitmap out;
  EXPECT_FALSE(bmp::ScaleSmooth(bmp::Bitmap(), 10, 10, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), 0, 10, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), bmp::kMaxBitmapSide + 1, 1, out));
  EXPECT_FALSE(bmp::ScaleSmooth(Make(1, 1, {0}), 8192, 8192, out));  // too many pixels
  EXPECT_TRUE(out.pixels.empty());
}

TEST(ParseXftDpi, FindsTheResourceAmongOthers) {
  struct Row {
    const char* resources;
    int dpi;
  };
  const Row rows[] = {
      {"Xft.dpi:\t144\n", 144},
      {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 192},
      {"Xft.dpi: 120.6", 121},
      {"Xft.dpi:\t96.0\n", 96},
      {"Xft.dpis:\t144\n", 0},
      {"MyXft.dpi:\t144\n", 0},
      {"Xft.dpi:\tbig\n", 0},
      {"Xft.dpi:\t0\n", 0},
      {"Xft.antialias:\t1\n", 0},
      {"", 0},
      {nullptr, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(platform::posix::ParseXftDpi(row.resources), row.dpi)
        << (row.resources ? row.resources : "(null)");
  }
}

}  // namespace
