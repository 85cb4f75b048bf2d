// The small window layer the splash window is built on: bitmaps loaded from files, window classes
// registered once per process, windows created from a class atom, and every message of a window
// routed to the object that created it. platform/win32 maps it onto user32 and gdi32 one call for
// one; platform/posix maps it onto an X11 window. Names avoid the macros of windows.h.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

using BitmapHandle = void*;
using ClassAtom = unsigned short;

// Class styles, with the values Windows gives them.
constexpr unsigned kClassStyleDoubleClicks = 0x0008;
constexpr unsigned kClassStyleSaveBits = 0x0800;
constexpr unsigned kClassStyleDropShadow = 0x00020000;

// Window styles and extended styles, with the values Windows gives them.
constexpr unsigned long kWindowStylePopup = 0x80000000UL;
constexpr unsigned long kWindowExStyleTopmost = 0x00000008UL;
constexpr unsigned long kWindowExStyleToolWindow = 0x00000080UL;

// Messages that reach HandleMessage by these numbers on every platform.
constexpr unsigned kMessagePaint = 0x000F;
constexpr unsigned kMessageEraseBackground = 0x0014;

struct WindowRect {
  int left;
  int top;
  int right;
  int bottom;
};

// ---- Bitmaps ----------------------------------------------------------------------------------

// Loads a bitmap file at its own size; null when the file is missing or not a bitmap we can read.
BitmapHandle LoadBitmapFile(const char* path);
// The bitmap's size in pixels; false for a null or unreadable bitmap.
bool GetBitmapSize(BitmapHandle bitmap, int& width, int& height);
void FreeBitmap(BitmapHandle bitmap);
// A new bitmap of width × height, resampled from `bitmap` with a smooth filter; null when it
// cannot be made.
BitmapHandle ScaleBitmap(BitmapHandle bitmap, int width, int height);

// ---- Screen -----------------------------------------------------------------------------------

// The area a splash is centred on, in screen coordinates: the client area of a full-screen window
// on the primary display (all zero when there is no display).
WindowRect GetPrimaryScreenArea();
// The display's resolution in dots per inch; 96 is 100 % and also the answer when nothing is known.
int GetScreenDpi();
// The two questions above were asked for a window that is not made after all: a connection to the
// display that they opened is closed again (X11); nothing to do where no connection is kept.
void EndScreenQueries();

// ---- Window classes ---------------------------------------------------------------------------

// A class description shared by every window of one kind. `style` may change until the class is
// registered; `atom` is 0 until then and keeps the registration for the rest of the process.
struct WindowClassInfo {
  const char* name;
  unsigned style;
  ClassAtom atom;
};

// Registers the description unless that happened already; returns its atom, or 0 on failure.
ClassAtom RegisterWindowClass(WindowClassInfo& info);

// ---- Windows ----------------------------------------------------------------------------------

// The base of a window object: creates its window and receives all of that window's messages.
class WindowImpl {
 public:
  WindowImpl() = default;
  virtual ~WindowImpl();
  WindowImpl(const WindowImpl&) = delete;
  WindowImpl& operator=(const WindowImpl&) = delete;

  // True when the message was handled, with the value to hand back to the system in `result`;
  // unhandled messages get the system's default treatment.
  virtual bool HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam,
                             intptr_t& result) = 0;

  // Creates the window, hidden unless `style` says otherwise. Null without trying when `atom` is 0.
  WindowHandle CreateFromAtom(ClassAtom atom, WindowHandle parent, const WindowRect& rect,
                              const char* title, unsigned long style, unsigned long exStyle);
  // Destroys the window; the handle is null afterwards.
  bool DestroyWindow();
  WindowHandle Handle() const { return window_; }

  // Called by the platform's routing only.
  void AttachHandle(WindowHandle window) { window_ = window; }
  // The window has received its last message: the handle is cleared.
  void OnFinalMessage() { window_ = nullptr; }

 private:
  WindowHandle window_ = nullptr;
};

// Shows the window in its normal state; nothing for a null handle.
void ShowWindowNormal(WindowHandle window);
// Paints what needs painting now, before returning; nothing for a null handle.
void PaintWindowNow(WindowHandle window);
// For the paint handler: copies the whole bitmap to the window's top-left corner.
void PaintBitmap(WindowHandle window, BitmapHandle bitmap);

// ---- Window threads ---------------------------------------------------------------------------

using ThreadHandle = void*;

// Starts a thread that runs `setUp(argument)`, then `body(argument)`. Returns once `setUp` has
// returned, so that the windows it made exist for the caller; null when no thread could be started
// (then neither function ran).
ThreadHandle StartWindowThread(void (*setUp)(void*), void (*body)(void*), void* argument);
// Waits for the thread's end and releases it.
void JoinWindowThread(ThreadHandle thread);
// For a window thread: handles the messages of its windows (painting) for up to `ms` milliseconds,
// returning earlier when something has arrived.
void PumpWindowMessages(int ms);
// Makes the thread of `window` return from PumpWindowMessages soon; from any thread.
void WakeWindowThread(WindowHandle window);
// For a window thread: whether a visible top-level window of this process, other than `except`,
// is on the screen now.
bool ApplicationWindowVisible(WindowHandle except);
// A clock for intervals, in milliseconds.
long MonotonicMilliseconds();

}  // namespace platform
