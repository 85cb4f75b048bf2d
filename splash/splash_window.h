// The splash window: a bitmap in a borderless, topmost window centred on the screen, shown from
// before the settings are read until main returns.
#pragma once

#include "base/cstring.h"
#include "platform/platform.h"
#include "platform/window.h"

class CSplashScreenWindow : public platform::WindowImpl {
 public:
  CSplashScreenWindow() = default;
  ~CSplashScreenWindow() override;

  // Loads the bitmap and creates the window, hidden. Returns its handle, or null when no window
  // was created (a bitmap that cannot be loaded gives no window either).
  platform::WindowHandle Create(const CString& bitmapPath, bool shadow);

  bool HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) override;
  void OnPaint();
  intptr_t OnEraseBkgnd();

  // The description every splash window is registered with, once per process.
  static platform::WindowClassInfo& ClassInfo();

 private:
  platform::BitmapHandle bitmap_ = nullptr;
};

// Where a window of the bitmap's size stands centred in the full-screen area; the division
// truncates toward zero, so a bitmap one pixel wider than the area still starts at 0.
struct SplashPosition {
  int x;
  int y;
};
SplashPosition CenterSplash(int screenWidth, int screenHeight, int width, int height);
