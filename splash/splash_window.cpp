// The splash window: a borderless topmost window centred on the screen that shows a bitmap file.
#include "splash/splash_window.h"

#include "launcher/java_launcher.h"
#include "settings/settings_file.h"
#include "base/text.h"

CSplashScreenWindow::~CSplashScreenWindow() {
  if (bitmap_) platform::FreeBitmap(bitmap_);
}

platform::WindowClassInfo& CSplashScreenWindow::ClassInfo() {
  static platform::WindowClassInfo info = {"SplashScreenWindow",
                                           platform::kClassStyleDropShadow |
                                               platform::kClassStyleSaveBits |
                                               platform::kClassStyleDoubleClicks,
                                           0};
  return info;
}

platform::WindowHandle CSplashScreenWindow::Create(const CString& bitmapPath, bool shadow) {
  platform::BitmapHandle loaded = platform::LoadBitmapFile(bitmapPath.GetString());
  if (bitmap_ && bitmap_ != loaded) platform::FreeBitmap(bitmap_);
  bitmap_ = loaded;
  // Without a bitmap the window would have no size and nothing to show.
  if (!bitmap_) return nullptr;

  // The change is made in the shared description, so it holds for the rest of the process.
  platform::WindowClassInfo& info = ClassInfo();
  if (!shadow) info.style &= ~platform::kClassStyleDropShadow;
  platform::ClassAtom atom = platform::RegisterWindowClass(info);
  if (atom == 0 && shadow) {
    // Some systems refuse the drop shadow; one more try without it.
    info.style &= ~platform::kClassStyleDropShadow;
    atom = platform::RegisterWindowClass(info);
  }

  int width = 0;
  int height = 0;
  platform::GetBitmapSize(bitmap_, width, height);
  int screenWidth = 0;
  int screenHeight = 0;
  platform::GetFullScreenSize(screenWidth, screenHeight);
  const SplashPosition position = CenterSplash(screenWidth, screenHeight, width, height);
  const platform::WindowRect rect = {position.x, position.y, position.x + width,
                                     position.y + height};
  return CreateFromAtom(atom, nullptr, rect, nullptr, platform::kWindowStylePopup,
                        platform::kWindowExStyleToolWindow | platform::kWindowExStyleTopmost);
}

bool CSplashScreenWindow::HandleMessage(unsigned message, uintptr_t /*wParam*/, intptr_t /*lParam*/,
                                        intptr_t& result) {
  switch (message) {
    case platform::kMessagePaint:
      OnPaint();
      result = 0;
      return true;
    case platform::kMessageEraseBackground:
      result = OnEraseBkgnd();
      return true;
    default:
      return false;
  }
}

void CSplashScreenWindow::OnPaint() { platform::PaintBitmap(Handle(), bitmap_); }

// The paint handler covers the whole window, so the background is never drawn first.
intptr_t CSplashScreenWindow::OnEraseBkgnd() { return 1; }

SplashPosition CenterSplash(int screenWidth, int screenHeight, int width, int height) {
  return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}

bool CJavaLauncher::ShowSplash() {
  CString file;
  if (!GetSettingsFilePath(file)) return false;
  const CString bitmapPath = ReadIniString(file, kDisplaySection, kSplashScreenKey);
  const CString shadowValue = ReadIniString(file, kDisplaySection, kSplashShadowKey);
  if (bitmapPath.IsEmpty()) return true;
  splash = new CSplashScreenWindow();
  const bool shadow = text::TextEquals(shadowValue.GetString(), "true");
  messageOwner = splash->Create(bitmapPath, shadow);
  // The first paint is done before the settings are read, since nothing else will paint it.
  platform::ShowWindowNormal(messageOwner);
  platform::PaintWindowNow(messageOwner);
  return true;
}

void CJavaLauncher::DestroySplash() {
  if (!splash) return;
  splash->DestroyWindow();
  delete splash;
  splash = nullptr;
}
