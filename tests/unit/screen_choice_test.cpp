// The pure rules of the X11 window layer: which monitor's area the splash is centred on, and the
// resolution the desktop announces in its X resources.
#include <gtest/gtest.h>

#include "platform/posix/screen_choice.h"

namespace {

using platform::WindowRect;
using platform::posix::Monitor;

// Compares all four edges one by one, so a row can check a whole rectangle in a single
// expectation.
bool Same(const WindowRect& a, const WindowRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ChoosePrimaryArea, PrimaryOutputThenFirstXineramaScreenThenWholeScreen) {
  const WindowRect screen = {0, 0, 3200, 1200};
  const WindowRect left = {0, 0, 1920, 1200};
  // Rectangles hold edges, not sizes: this monitor spans x 1920 to 3200 and is shorter than the
  // screen (bottom 1024), so a result equal to it cannot be mistaken for the screen or the left
  // monitor.
  const WindowRect right = {1920, 0, 3200, 1024};
  struct Row {
    const char* name;
    std::vector<Monitor> randr;
    std::vector<WindowRect> xinerama;
    WindowRect expected;
  };
  // The order the rows check: a RandR monitor marked primary wins wherever it stands; without one,
  // the first RandR monitor; with no RandR monitors, the first Xinerama screen; with neither, the
  // whole screen. The last row shows that the first RandR monitor is taken even when Xinerama
  // gives nothing.
  const Row rows[] = {
      {"primary on the right", {{left, false}, {right, true}}, {left, right}, right},
      {"primary on the left", {{left, true}, {right, false}}, {right, left}, left},
      // The server's Xinerama screens then come from RandR's monitors, the first alike.
      {"no primary: the first monitor", {{right, false}, {left, false}}, {right, left}, right},
      {"no RandR: first Xinerama screen", {}, {right, left}, right},
      {"neither: the whole screen", {}, {}, screen},
      {"RandR without primary, no Xinerama", {{left, false}}, {}, left},
  };
  // The row's name is streamed so that a failing expectation says which case broke.
  for (const Row& row : rows) {
    EXPECT_TRUE(
        Same(platform::posix::ChoosePrimaryArea(row.randr, row.xinerama, screen), row.expected))
        << row.name;
  }
}

// The name must be exactly "Xft.dpi" at a line's start ("MyXft.dpi" and "Xft.dpis" give 0), a
// fraction is rounded (120.6 gives 121), and text, zero, a missing resource, empty input and a
// null pointer all give 0.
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
  // A null pointer is printed as "(null)", because streaming a null char pointer is undefined
  // behaviour.
  for (const Row& row : rows) {
    EXPECT_EQ(platform::posix::ParseXftDpi(row.resources), row.dpi)
        << (row.resources ? row.resources : "(null)");
  }
}

}  // namespace
