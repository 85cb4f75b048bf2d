// The splash window: a borderless topmost window centred on the screen that shows a bitmap file.
#include "splash/splash_window.h"

#include "base/text.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/settings_file.h"

namespace {

// How often the splash thread looks for the application's window while nothing else wakes it.
constexpr int kWatchIntervalMs = 50;
// The longest wait accepted, so that the milliseconds fit a 32-bit long: a day.
constexpr long kLongestWaitMs = 24L * 60 * 60 * 1000;

CString DecimalText(int value) {
  char digits[12];
  int at = static_cast<int>(sizeof digits);
  digits[--at] = '\0';
  do {
    digits[--at] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && at > 0);
  return CString(digits + at);
}

// The bitmap to show and the window's size: a bitmap made for the display's scale as it is, or the
// named one scaled to keep its physical size.
platform::BitmapHandle LoadForScale(const CString& bitmapPath, int& width, int& height) {
  const int percent = ScalePercent(platform::GetScreenDpi());
  const CString scaledPath = ScaledBitmapName(bitmapPath, percent);
  platform::BitmapHandle bitmap = nullptr;
  if (!scaledPath.IsEmpty()) {
    bitmap = platform::LoadBitmapFile(scaledPath.GetString());
    if (bitmap && platform::GetBitmapSize(bitmap, width, height)) return bitmap;
    if (bitmap) platform::FreeBitmap(bitmap);
  }
  bitmap = platform::LoadBitmapFile(bitmapPath.GetString());
  if (!bitmap || !platform::GetBitmapSize(bitmap, width, height)) return bitmap;
  if (percent != 100) {
    const int scaledWidth = static_cast<int>((static_cast<long long>(width) * percent + 50) / 100);
    const int scaledHeight =
        static_cast<int>((static_cast<long long>(height) * percent + 50) / 100);
    platform::BitmapHandle scaled = platform::ScaleBitmap(bitmap, scaledWidth, scaledHeight);
    // A picture too large to scale is shown as it is rather than not at all.
    if (scaled) {
      platform::FreeBitmap(bitmap);
      bitmap = scaled;
      width = scaledWidth;
      height = scaledHeight;
    }
  }
  return bitmap;
}

}  // namespace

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
  int width = 0;
  int height = 0;
  platform::BitmapHandle loaded = LoadForScale(bitmapPath, width, height);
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

  const SplashPosition position = CenterSplash(platform::GetPrimaryScreenArea(), width, height);
  const platform::WindowRect rect = {position.x, position.y, position.x + width,
                                     position.y + height};
  return CreateFromAtom(atom, nullptr, rect, nullptr, platform::kWindowStylePopup,
                        platform::kWindowExStyleToolWindow | platform::kWindowExStyleTopmost);
}

platform::WindowHandle CSplashScreenWindow::StartOnThread(const CString& bitmapPath, bool shadow,
                                                          long waitMs, bool& threaded) {
  threadBitmapPath_ = bitmapPath;
  threadShadow_ = shadow;
  waitMs_ = waitMs;
  thread_ = platform::StartWindowThread(&SetUpThread, &RunThread, this);
  threaded = thread_ != nullptr;
  return shown_;
}

// On the splash thread: the window belongs to the thread that creates it, and only that thread
// receives its paint messages.
void CSplashScreenWindow::SetUpThread(void* self) {
  auto* splash = static_cast<CSplashScreenWindow*>(self);
  splash->shown_ = splash->Create(splash->threadBitmapPath_, splash->threadShadow_);
  platform::ShowWindowNormal(splash->shown_);
  platform::PaintWindowNow(splash->shown_);
}

void CSplashScreenWindow::RunThread(void* self) {
  auto* splash = static_cast<CSplashScreenWindow*>(self);
  if (!splash->Handle()) return;
  while (!splash->WaitIsOver()) platform::PumpWindowMessages(kWatchIntervalMs);
  splash->DestroyWindow();
}

bool CSplashScreenWindow::WaitIsOver() const {
  if (closeNow_.load()) return true;
  if (!mainCalled_.load()) return false;
  const unsigned long elapsed = static_cast<unsigned long>(platform::MonotonicMilliseconds()) -
                                static_cast<unsigned long>(mainCalledAt_.load());
  if (elapsed >= static_cast<unsigned long>(waitMs_)) return true;
  return platform::ApplicationWindowVisible(Handle());
}

void CSplashScreenWindow::OnMainCalled() {
  if (!thread_) return;
  mainCalledAt_.store(platform::MonotonicMilliseconds());
  mainCalled_.store(true);
}

void CSplashScreenWindow::FinishThread() {
  if (!thread_) return;
  // Before main nothing will show a window: a failure's message has been dismissed by now.
  if (!mainCalled_.load()) {
    closeNow_.store(true);
    platform::WakeWindowThread(shown_);
  }
  platform::JoinWindowThread(thread_);
  thread_ = nullptr;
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

SplashPosition CenterSplash(const platform::WindowRect& area, int width, int height) {
  return {area.left + (area.right - area.left - width) / 2,
          area.top + (area.bottom - area.top - height) / 2};
}

int ScalePercent(int dpi) {
  if (dpi <= 0) return 100;
  return (dpi * 100 + 48) / 96;
}

CString ScaledBitmapName(const CString& path, int percent) {
  if (percent == 100 || percent <= 0) return CString();
  const CString suffix = percent % 100 == 0 ? "@" + DecimalText(percent / 100) + "x"
                                            : "@" + DecimalText(percent) + "pct";
  // The extension is what follows the last dot of the file name, not of a folder.
  int nameStart = 0;
  for (int i = 0; i < path.GetLength(); ++i) {
    if (path[i] == '/' || path[i] == '\\') nameStart = i + 1;
  }
  const int dot = path.ReverseFind('.');
  if (dot < nameStart) return path + suffix;
  return path.Left(dot) + suffix + path.Mid(dot);
}

long ParseSplashWait(const char* text) {
  const char* at = text;
  while (text::IsSpaceByte(at)) ++at;
  long whole = 0;
  long fraction = 0;  // in milliseconds
  bool digits = false;
  while (*at >= '0' && *at <= '9') {
    digits = true;
    if (whole <= kLongestWaitMs / 1000) whole = whole * 10 + (*at - '0');
    ++at;
  }
  if (*at == '.') {
    ++at;
    long scale = 100;
    while (*at >= '0' && *at <= '9') {
      digits = true;
      fraction += (*at - '0') * scale;
      scale /= 10;
      ++at;
    }
  }
  while (text::IsSpaceByte(at)) ++at;
  if (!digits || *at != '\0') return 0;
  if (whole > kLongestWaitMs / 1000) return kLongestWaitMs;
  return whole * 1000 + fraction;
}

bool CJavaLauncher::ReadSplashSettings(CString& bitmapPath, bool& shadow, long& waitMs) const {
  CString file;
  if (!OpenSettings(file)) return false;
  const CString rawBitmap = ReadIniString(file, kDisplaySection, kSplashScreenKey);
  const CString shadowValue = ReadIniString(file, kDisplaySection, kSplashShadowKey);
  shadow = text::TextEquals(shadowValue.GetString(), "true");
  waitMs = 0;
  bitmapPath = rawBitmap;
  const bool expanded = bitmapPath.IsEmpty() || ExpandAppDirIn(bitmapPath);
  if (!expanded) bitmapPath.Empty();
  if (observer) {
    observer->SettingRead(kDisplaySection, kSplashScreenKey, rawBitmap,
                          SettingValue::Text(bitmapPath));
    observer->SettingRead(kDisplaySection, kSplashShadowKey, shadowValue,
                          SettingValue::Flag(shadow));
  }
  if (!expanded) return false;
  if (bitmapPath.IsEmpty()) return true;
  const CString waitValue = ReadIniString(file, kDisplaySection, kSplashWaitKey);
  waitMs = ParseSplashWait(waitValue.GetString());
  if (observer) {
    observer->SettingRead(kDisplaySection, kSplashWaitKey, waitValue,
                          SettingValue::Number(waitMs, "ms"));
  }
  return true;
}

bool CJavaLauncher::ShowSplash() {
  CString bitmapPath;
  bool shadow = false;
  long waitMs = 0;
  if (!ReadSplashSettings(bitmapPath, shadow, waitMs)) return false;
  if (bitmapPath.IsEmpty()) return true;
  splash = new CSplashScreenWindow();
  if (waitMs > 0) {
    bool threaded = false;
    messageOwner = splash->StartOnThread(bitmapPath, shadow, waitMs, threaded);
    if (threaded) return true;
  }
  messageOwner = splash->Create(bitmapPath, shadow);
  // The first paint is done before the settings are read, since nothing else will paint it.
  platform::ShowWindowNormal(messageOwner);
  platform::PaintWindowNow(messageOwner);
  return true;
}

void CJavaLauncher::OnMainCalled() {
  if (splash) splash->OnMainCalled();
}

void CJavaLauncher::DestroySplash() {
  if (!splash) return;
  if (splash->HasThread()) {
    splash->FinishThread();
  } else {
    splash->DestroyWindow();
  }
  delete splash;
  splash = nullptr;
}
