// The splash window's layer on user32 and gdi32: each operation is the Win32 call of the same
// purpose; a window thread runs a message loop and looks for the process's visible windows.
// Messages reach the window object through a procedure that finds the object in the window's user
// data; the object is handed over on the window's first message, through the window module.
#include <windows.h>

#include <new>

#include "base/bmp_reader.h"
#include "platform/win32/window_module.h"
#include "platform/window.h"

CWindowModule g_windowModule;

HRESULT CWindowModule::Init(HINSTANCE instance) {
  if (state_) return S_OK;
  State* state = new (std::nothrow) State;
  if (!state) return E_OUTOFMEMORY;
  state->instance = instance;
  state->creating = nullptr;
  InitializeCriticalSection(&state->lock);
  state_ = state;
  return S_OK;
}

void CWindowModule::Term() {
  if (!state_) return;
  DeleteCriticalSection(&state_->lock);
  delete state_;
  state_ = nullptr;
}

HINSTANCE CWindowModule::GetModuleInstance() const { return state_ ? state_->instance : nullptr; }

void CWindowModule::SetCreatingObject(void* object) {
  if (!state_) return;
  EnterCriticalSection(&state_->lock);
  state_->creating = object;
  LeaveCriticalSection(&state_->lock);
}

void* CWindowModule::TakeCreatingObject() {
  if (!state_) return nullptr;
  EnterCriticalSection(&state_->lock);
  void* object = state_->creating;
  state_->creating = nullptr;
  LeaveCriticalSection(&state_->lock);
  return object;
}

namespace platform {

namespace {

LRESULT CALLBACK RoutedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = reinterpret_cast<WindowImpl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!object) return DefWindowProcA(window, message, wParam, lParam);
  intptr_t result = 0;
  const bool handled = object->HandleMessage(message, static_cast<uintptr_t>(wParam),
                                             static_cast<intptr_t>(lParam), result);
  if (!handled) result = DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window's last message: unbind the object, whose handle is now stale.
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    object->OnFinalMessage();
  }
  return result;
}

// The class's procedure: binds a new window to the object being created, then hands this and
// every later message to the routed procedure.
LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* object = static_cast<WindowImpl*>(g_windowModule.TakeCreatingObject());
  if (!object) return DefWindowProcA(window, message, wParam, lParam);
  object->AttachHandle(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RoutedWindowProc));
  return RoutedWindowProc(window, message, wParam, lParam);
}

}  // namespace

BitmapHandle LoadBitmapFile(const char* path) {
  // Some LoadImageA implementations read past the end of a cut file and crash; such a file gets
  // no bitmap, as it would on a loader that refuses it.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER fileSize;
  unsigned char head[bmp::kBmpHeadSize];
  DWORD headSize = 0;
  const bool read =
      GetFileSizeEx(file, &fileSize) && ReadFile(file, head, sizeof head, &headSize, nullptr);
  CloseHandle(file);
  if (!read || !bmp::BmpFitsFile(head, headSize, static_cast<uint64_t>(fileSize.QuadPart))) {
    return nullptr;
  }
  return LoadImageA(g_windowModule.GetModuleInstance(), path, IMAGE_BITMAP, 0, 0,
                    LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}

bool GetBitmapSize(BitmapHandle bitmap, int& width, int& height) {
  BITMAP info;
  if (!bitmap || !GetObjectA(static_cast<HBITMAP>(bitmap), sizeof info, &info)) return false;
  width = info.bmWidth;
  height = info.bmHeight;
  return true;
}

void FreeBitmap(BitmapHandle bitmap) {
  if (bitmap) DeleteObject(static_cast<HBITMAP>(bitmap));
}

BitmapHandle ScaleBitmap(BitmapHandle bitmap, int width, int height) {
  int sourceWidth = 0;
  int sourceHeight = 0;
  if (!GetBitmapSize(bitmap, sourceWidth, sourceHeight) || sourceWidth <= 0 || sourceHeight <= 0) {
    return nullptr;
  }
  // 32-bit top-down rows hold each pixel as 0x00RRGGBB, the layout of bmp::Bitmap.
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = sourceWidth;
  format.bmiHeader.biHeight = -sourceHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  bmp::Bitmap source;
  source.width = sourceWidth;
  source.height = sourceHeight;
  source.pixels.resize(static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight));
  HDC screen = GetDC(nullptr);
  const int rows =
      GetDIBits(screen, static_cast<HBITMAP>(bitmap), 0, static_cast<UINT>(sourceHeight),
                source.pixels.data(), &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  bmp::Bitmap scaled;
  if (rows != sourceHeight || !bmp::ScaleSmooth(source, width, height, scaled)) return nullptr;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  void* bits = nullptr;
  HBITMAP result = CreateDIBSection(nullptr, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!result || !bits) return nullptr;
  CopyMemory(bits, scaled.pixels.data(), scaled.pixels.size() * sizeof scaled.pixels[0]);
  return result;
}

WindowRect GetPrimaryScreenArea() {
  return {0, 0, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)};
}

// The system's resolution, which is the primary display's when the user signed in: the manifest
// makes the process DPI-aware, so the system reports it instead of pretending 96.
int GetScreenDpi() {
  HDC screen = GetDC(nullptr);
  if (!screen) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

// The screen queries keep nothing open here.
void EndScreenQueries() {}

ClassAtom RegisterWindowClass(WindowClassInfo& info) {
  if (info.atom) return info.atom;
  WNDCLASSEXA description = {};
  description.cbSize = sizeof description;
  description.style = info.style;
  description.lpfnWndProc = &StartWindowProc;
  description.hInstance = g_windowModule.GetModuleInstance();
  description.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  description.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  description.lpszClassName = info.name;
  info.atom = RegisterClassExA(&description);
  return info.atom;
}

WindowImpl::~WindowImpl() {
  if (!window_) return;
  // The derived object is already gone: the window's last messages must not reach it.
  SetWindowLongPtrA(static_cast<HWND>(window_), GWLP_USERDATA, 0);
  ::DestroyWindow(static_cast<HWND>(window_));
}

WindowHandle WindowImpl::CreateFromAtom(ClassAtom atom, WindowHandle parent, const WindowRect& rect,
                                        const char* title, unsigned long style,
                                        unsigned long exStyle) {
  if (atom == 0) return nullptr;
  g_windowModule.SetCreatingObject(this);
  HWND window =
      CreateWindowExA(exStyle, MAKEINTATOM(atom), title, style, rect.left, rect.top,
                      rect.right - rect.left, rect.bottom - rect.top, static_cast<HWND>(parent),
                      nullptr, g_windowModule.GetModuleInstance(), nullptr);
  // Creation that failed before the first message leaves the object behind; drop it.
  g_windowModule.TakeCreatingObject();
  return window;
}

bool WindowImpl::DestroyWindow() {
  if (!window_) return false;
  return ::DestroyWindow(static_cast<HWND>(window_)) != FALSE;
}

void ShowWindowNormal(WindowHandle window) {
  if (window) ShowWindow(static_cast<HWND>(window), SW_SHOWNORMAL);
}

void PaintWindowNow(WindowHandle window) {
  if (window) UpdateWindow(static_cast<HWND>(window));
}

void PaintBitmap(WindowHandle window, BitmapHandle bitmap) {
  HWND hwnd = static_cast<HWND>(window);
  PAINTSTRUCT paint;
  HDC target = BeginPaint(hwnd, &paint);
  int width = 0;
  int height = 0;
  if (target && GetBitmapSize(bitmap, width, height)) {
    HDC source = CreateCompatibleDC(target);
    HGDIOBJ previous = SelectObject(source, static_cast<HBITMAP>(bitmap));
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    SelectObject(source, previous);
    DeleteDC(source);
  }
  EndPaint(hwnd, &paint);
}

// ---- Window threads -----------------------------------------------------------------------------

namespace {

struct ThreadStart {
  void (*setUp)(void*);
  void (*body)(void*);
  void* argument;
  HANDLE ready;
};

DWORD WINAPI WindowThreadMain(LPVOID parameter) {
  ThreadStart* start = static_cast<ThreadStart*>(parameter);
  void (*body)(void*) = start->body;
  void* argument = start->argument;
  start->setUp(argument);
  // The starter frees `start` once this is set.
  SetEvent(start->ready);
  body(argument);
  return 0;
}

struct WindowSearch {
  DWORD process;
  HWND except;
  // A console of the process's own (the console flavour started from Explorer gets a new one):
  // Windows reports its window as this process's, though no application shows it.
  HWND console;
  bool found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM parameter) {
  WindowSearch* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && window != search->except && window != search->console &&
      IsWindowVisible(window)) {
    search->found = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

ThreadHandle StartWindowThread(void (*setUp)(void*), void (*body)(void*), void* argument) {
  ThreadStart start = {setUp, body, argument, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  if (!start.ready) return nullptr;
  HANDLE thread = CreateThread(nullptr, 0, &WindowThreadMain, &start, 0, nullptr);
  if (thread) {
    // Either the thread has set up, or it has ended without (then nothing of `start` is used).
    HANDLE waits[2] = {start.ready, thread};
    WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  }
  CloseHandle(start.ready);
  return thread;
}

void JoinWindowThread(ThreadHandle thread) {
  if (!thread) return;
  WaitForSingleObject(static_cast<HANDLE>(thread), INFINITE);
  CloseHandle(static_cast<HANDLE>(thread));
}

void PumpWindowMessages(int ms) {
  MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void WakeWindowThread(WindowHandle window) {
  if (window) PostMessageA(static_cast<HWND>(window), WM_NULL, 0, 0);
}

bool ApplicationWindowVisible(WindowHandle except) {
  WindowSearch search = {GetCurrentProcessId(), static_cast<HWND>(except), GetConsoleWindow(),
                         false};
  EnumWindows(&FindProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

long MonotonicMilliseconds() { return static_cast<long>(GetTickCount()); }

}  // namespace platform
