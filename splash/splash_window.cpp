#include "splash/splash_window.h"

#include "launcher/java_launcher.h"
#include "settings/settings_file.h"

CSplashScreenWindow::~CSplashScreenWindow() = default;

platform::WindowHandle CSplashScreenWindow::Create(const CString& /*bitmapPath*/, bool /*shadow*/) {
  // No window system support yet: the launch goes on without a window.
  return window_;
}

void CSplashScreenWindow::Destroy() { window_ = nullptr; }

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
  const bool shadow = platform::TextEquals(shadowValue.GetString(), "true");
  messageOwner = splash->Create(bitmapPath, shadow);
  return true;
}

void CJavaLauncher::DestroySplash() {
  if (!splash) return;
  splash->Destroy();
  delete splash;
  splash = nullptr;
}
