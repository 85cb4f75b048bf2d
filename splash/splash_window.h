// The splash window: a bitmap in a borderless, topmost window centred on the primary display, kept
// at its physical size on scaled displays, shown from before the settings are read until main
// returns, or with a wait set until the application's first window shows, the wait runs out or
// the application ends, whichever comes first.
#pragma once

#include <atomic>

#include "base/cstring.h"
#include "platform/platform.h"
#include "platform/window.h"

class CSplashScreenWindow : public platform::WindowImpl {
 public:
  CSplashScreenWindow() = default;
  ~CSplashScreenWindow() override;

  // Loads the bitmap and creates the window, hidden. Returns its handle, or null when no window
  // was created (a bitmap that cannot be loaded gives no window either). On a scaled display the
  // window and the picture are scaled to keep their physical size, unless a bitmap made for the
  // scale lies beside the file.
  platform::WindowHandle Create(const CString& bitmapPath, bool shadow);

  // Creates and shows the window on a thread of its own that keeps it painted; the thread closes
  // it once main has been called and the application shows a window, `waitMs` after main was
  // called, or when told to (main threw, or the application has ended). Returns the handle, or
  // null when no window was created. `threaded` tells whether a thread runs (without one the
  // window is shown from this thread, as by Create and Show).
  platform::WindowHandle StartOnThread(const CString& bitmapPath, bool shadow, long waitMs,
                                       bool& threaded);
  // main is about to be called: the wait starts.
  void OnMainCalled();
  // main has returned, or thrown: after a throw the window closes at once; after a return the
  // thread waits on for the application's window while the VM waits for its last thread.
  void OnMainReturned(bool threw);
  // Whether the window should stay while the VM waits for the application's last non-daemon
  // thread: a threaded splash whose main returned normally.
  bool WaitsOnApplication() const;
  // Closes the window of a threaded splash at once (nothing more is to come: main was never
  // called, threw, or the application has ended) and returns after the thread has ended.
  void FinishThread();
  bool HasThread() const { return thread_ != nullptr; }

  bool HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                     intptr_t& result) override;
  void OnPaint();
  intptr_t OnEraseBkgnd();

  // The description every splash window is registered with, once per process.
  static platform::WindowClassInfo& ClassInfo();

 private:
  static void SetUpThread(void* self);
  static void RunThread(void* self);
  bool WaitIsOver() const;

  platform::BitmapHandle bitmap_ = nullptr;

  // The threaded splash. The launcher's thread writes the atomics and `mainReturned_`, the splash
  // thread only reads the atomics; the rest is fixed before the thread starts or written by the
  // thread before StartWindowThread returns. The object outlives the thread (FinishThread joins),
  // and is never freed while it runs: an exit() from the application leaves it in place.
  platform::ThreadHandle thread_ = nullptr;
  CString threadBitmapPath_;
  bool threadShadow_ = false;
  long waitMs_ = 0;
  platform::WindowHandle shown_ = nullptr;
  bool mainReturned_ = false;
  std::atomic<bool> mainCalled_{false};
  std::atomic<long> mainCalledAt_{0};
  std::atomic<bool> closeNow_{false};
};

// Where a window of the bitmap's size stands centred in the area; the division truncates toward
// zero, so a bitmap one pixel wider than the area still starts at the area's left edge.
struct SplashPosition {
  int x;
  int y;
};
SplashPosition CenterSplash(const platform::WindowRect& area, int width, int height);

// The display scale in percent for a resolution in dots per inch (96 is 100), rounded.
int ScalePercent(int dpi);
// The name of the bitmap made for a scale, as Java names scaled splash images: "name@2x.bmp" for
// 200 %, "name@150pct.bmp" for 150 % ("@<n>x" for whole multiples, "@<percent>pct" otherwise).
// Empty for 100 %, where the bitmap itself is meant.
CString ScaledBitmapName(const CString& path, int percent);
// "Splash Screen Wait" in milliseconds: a positive number of seconds (decimals allowed, blanks
// around it ignored); 0 (no wait) for an empty, zero, negative or non-numeric value.
long ParseSplashWait(const char* text);
