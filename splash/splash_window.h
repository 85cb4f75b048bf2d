// The splash window: a bitmap in a borderless, topmost window centred on the screen, shown from
// before the settings are read until main returns.
#pragma once

#include "base/cstring.h"
#include "platform/platform.h"

class CSplashScreenWindow {
 public:
  CSplashScreenWindow() = default;
  ~CSplashScreenWindow();
  CSplashScreenWindow(const CSplashScreenWindow&) = delete;
  CSplashScreenWindow& operator=(const CSplashScreenWindow&) = delete;

  // Loads the bitmap and creates the window, hidden. Returns its handle, or null when no window
  // was created.
  platform::WindowHandle Create(const CString& bitmapPath, bool shadow);
  platform::WindowHandle Handle() const { return window_; }
  void Destroy();

 private:
  platform::WindowHandle window_ = nullptr;
};

// Where a window of the bitmap's size stands centred in the full-screen area; the division
// truncates toward zero, so a bitmap one pixel wider than the area still starts at 0.
struct SplashPosition {
  int x;
  int y;
};
SplashPosition CenterSplash(int screenWidth, int screenHeight, int width, int height);
