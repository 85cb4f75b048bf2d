// The window layer on X11: a splash window is an override-redirect window (no frame, not managed,
// raised above the others) painted from a client-side image of the decoded bitmap. No display, no
// libX11 or an unreadable bitmap simply mean no window. The screen's primary monitor comes from
// RandR or Xinerama, its scale from the Xft.dpi resource. A window thread reads the connection's
// events itself and follows the root window's children to see the application's windows map.
//
// Threads. All X11 state is one `Connection`, kept in static storage and never destroyed: a
// System.exit runs the C runtime's exit, and with it static destructors, while the window thread
// may still be reading. It has one owner at a time, and only the owner opens or closes the display,
// reads its events or changes the lists:
//   - the launcher's thread, from the start; the screen queries open the display for the window
//     about to be made, and EndScreenQueries closes it again when none is made;
//   - the window thread, from StartWindowThread (the hand-over: the thread makes its window in
//     setUp, and watches only when one was made) until it has ended; the display is closed when
//     its last window is destroyed;
//   - the launcher's thread again once JoinWindowThread has returned.
// Other threads touch atomics only: `threadRuns` says whether a window thread owns the connection,
// `withdrawRequest` carries a dialog's request to take a window off the screen to the owner, and
// `errorDisplay` is what the process-wide error handler, run on any thread that meets an X error
// (AWT's too), compares against.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/posix/screen_choice.h"
#include "platform/posix/window_events.h"
#include "platform/posix/x11.h"
#include "platform/window.h"
#include "base/bmp_reader.h"

namespace platform {

namespace posix {

const X11Functions* LoadX11() {
  static bool tried = false;
  static X11Functions functions;
  static bool complete = false;
  if (tried) return complete ? &functions : nullptr;
  tried = true;
  // Never closed: AWT may load the same library later and share it.
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  complete = true;
  auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(library, name));
    if (!slot) complete = false;
  };
  bind(functions.initThreads, "XInitThreads");
  bind(functions.openDisplay, "XOpenDisplay");
  bind(functions.closeDisplay, "XCloseDisplay");
  bind(functions.defaultScreen, "XDefaultScreen");
  bind(functions.rootWindow, "XRootWindow");
  bind(functions.displayWidth, "XDisplayWidth");
  bind(functions.displayHeight, "XDisplayHeight");
  bind(functions.defaultVisual, "XDefaultVisual");
  bind(functions.defaultDepth, "XDefaultDepth");
  bind(functions.connectionNumber, "XConnectionNumber");
  bind(functions.createWindow, "XCreateWindow");
  bind(functions.destroyWindow, "XDestroyWindow");
  bind(functions.mapRaised, "XMapRaised");
  bind(functions.unmapWindow, "XUnmapWindow");
  bind(functions.createImage, "XCreateImage");
  bind(functions.putImage, "XPutImage");
  bind(functions.createGC, "XCreateGC");
  bind(functions.freeGC, "XFreeGC");
  bind(functions.sync, "XSync");
  bind(functions.flush, "XFlush");
  bind(functions.checkTypedWindowEvent, "XCheckTypedWindowEvent");
  bind(functions.pending, "XPending");
  bind(functions.nextEvent, "XNextEvent");
  bind(functions.selectInput, "XSelectInput");
  bind(functions.internAtom, "XInternAtom");
  bind(functions.getWindowProperty, "XGetWindowProperty");
  bind(functions.resourceManagerString, "XResourceManagerString");
  bind(functions.setErrorHandler, "XSetErrorHandler");
  bind(functions.getImage, "XGetImage");
  bind(functions.queryTree, "XQueryTree");
  bind(functions.getWindowAttributes, "XGetWindowAttributes");
  bind(functions.free, "XFree");
  bind(functions.changeProperty, "XChangeProperty");
  return complete ? &functions : nullptr;
}

namespace {

MonitorFunctions monitorFunctions;
bool randrTried = false;
bool xineramaTried = false;

template <typename Slot>
void BindOptional(void* library, Slot& slot, const char* name) {
  slot = library ? reinterpret_cast<Slot>(dlsym(library, name)) : nullptr;
}

}  // namespace

// Both libraries are opened only when first asked for, and never closed, like libX11.
const MonitorFunctions& LoadRandr() {
  if (randrTried) return monitorFunctions;
  randrTried = true;
  void* randr = dlopen("libXrandr.so.2", RTLD_NOW | RTLD_LOCAL);
  BindOptional(randr, monitorFunctions.getMonitors, "XRRGetMonitors");
  BindOptional(randr, monitorFunctions.freeMonitors, "XRRFreeMonitors");
  if (!monitorFunctions.getMonitors || !monitorFunctions.freeMonitors) {
    monitorFunctions.getMonitors = nullptr;
    monitorFunctions.freeMonitors = nullptr;
  }
  return monitorFunctions;
}

const MonitorFunctions& LoadXinerama() {
  if (xineramaTried) return monitorFunctions;
  xineramaTried = true;
  void* xinerama = dlopen("libXinerama.so.1", RTLD_NOW | RTLD_LOCAL);
  BindOptional(xinerama, monitorFunctions.xineramaActive, "XineramaIsActive");
  BindOptional(xinerama, monitorFunctions.queryScreens, "XineramaQueryScreens");
  if (!monitorFunctions.xineramaActive || !monitorFunctions.queryScreens) {
    monitorFunctions.xineramaActive = nullptr;
    monitorFunctions.queryScreens = nullptr;
  }
  return monitorFunctions;
}

WindowRect ChoosePrimaryArea(const std::vector<Monitor>& randr,
                             const std::vector<WindowRect>& xinerama, const WindowRect& screen) {
  for (const Monitor& monitor : randr) {
    if (monitor.primary) return monitor.rect;
  }
  // A server with RandR lists its Xinerama screens from RandR's monitors in the same order, so
  // without a primary the first of either is the same monitor.
  if (!randr.empty()) return randr.front().rect;
  if (!xinerama.empty()) return xinerama.front();
  return screen;
}

int ParseXftDpi(const char* resources) {
  static const char kName[] = "Xft.dpi";
  const char* line = resources;
  while (line && *line) {
    const char* end = line;
    while (*end && *end != '\n') ++end;
    const char* at = line;
    size_t i = 0;
    while (at < end && kName[i] && *at == kName[i]) {
      ++at;
      ++i;
    }
    if (!kName[i]) {
      while (at < end && (*at == ' ' || *at == '\t')) ++at;
      if (at < end && *at == ':') {
        ++at;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        // Whole dots per inch, then the first decimal for rounding.
        long whole = 0;
        bool digits = false;
        while (at < end && *at >= '0' && *at <= '9' && whole < 100000) {
          whole = whole * 10 + (*at++ - '0');
          digits = true;
        }
        if (at < end && *at == '.') {
          ++at;
          if (at < end && *at >= '5' && *at <= '9') ++whole;
          while (at < end && *at >= '0' && *at <= '9') ++at;
        }
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r')) ++at;
        return digits && at == end && whole > 0 ? static_cast<int>(whole) : 0;
      }
    }
    line = *end ? end + 1 : end;
  }
  return 0;
}

}  // namespace posix

namespace {

using posix::X11Functions;

// How long showing a window waits for the server to map and expose it. Bounded, so that a server
// that never answers cannot hold up the launch.
constexpr long kShowWaitMs = 2000;

struct DecodedBitmap {
  bmp::Bitmap pixels;
  XImage* image = nullptr;  // made on first paint, in the display's pixel format
};

struct LiveWindow {
  Window id;
  WindowImpl* object;
  bool painted;
};

// The connection and its bookkeeping; its owner alone reads or writes it (see the top of the file).
struct Connection {
  const X11Functions* x = nullptr;
  Display* display = nullptr;
  std::vector<LiveWindow> windows;
  // Watching the application's windows (by a window thread only): the top-level windows of this
  // process now mapped.
  bool watching = false;
  Atom pidAtom = None;
  std::vector<Window> applicationWindows;
};

// Whether a window thread owns the connection: set by StartWindowThread before the thread starts,
// cleared by JoinWindowThread after it has ended.
std::atomic<bool> threadRuns{false};
// A window that a dialog wants off the screen while a window thread owns the connection; the
// owner takes it, and clears it, at its next turn.
std::atomic<Window> withdrawRequest{0};
// The display whose errors the watch expects; null while none is open. Cleared before the
// display is closed, so that a later connection of AWT's at the same address is not mistaken.
std::atomic<Display*> errorDisplay{nullptr};

// Built in place at start-up and never destroyed. At namespace scope rather than inside State():
// a function's own static would need a guard from the C++ runtime, which the launcher is built
// without.
alignas(Connection) unsigned char connectionStorage[sizeof(Connection)];
Connection& connection = *new (connectionStorage) Connection();

Connection& State() { return connection; }

// Opens the display named by DISPLAY on first use; null when there is none. By the owner only.
Connection* Connect() {
  Connection& state = State();
  if (state.display) return &state;
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  const X11Functions* x = posix::LoadX11();
  if (!x) return nullptr;
  // AWT talks to X11 from several threads in this process; Xlib must know before any connection.
  x->initThreads();
  state.display = x->openDisplay(nullptr);
  if (!state.display) return nullptr;
  state.x = x;
  errorDisplay.store(state.display);
  return &state;
}

// Closes the display once no window of ours is left on it; the watch ends with it. By the owner.
void CloseIfUnused(Connection& state) {
  if (!state.display || !state.windows.empty()) return;
  errorDisplay.store(nullptr);
  state.x->closeDisplay(state.display);
  state.display = nullptr;
  state.watching = false;
  state.applicationWindows.clear();
}

Window ToWindow(WindowHandle handle) {
  return static_cast<Window>(reinterpret_cast<uintptr_t>(handle));
}

LiveWindow* Find(Connection& state, Window id) {
  for (LiveWindow& window : state.windows) {
    if (window.id == id) return &window;
  }
  return nullptr;
}

void Forget(Connection& state, Window id) {
  for (size_t i = 0; i < state.windows.size(); ++i) {
    if (state.windows[i].id == id) {
      state.windows.erase(state.windows.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void Route(LiveWindow& window, unsigned message) {
  intptr_t result = 0;
  window.object->HandleMessage(message, 0, 0, result);
  if (message == kMessagePaint) window.painted = true;
}

long MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for one event of `type` for the window, up to `limitMs`. True when it came.
bool WaitForEvent(Connection& state, Window id, int type, long limitMs) {
  const long deadline = MonotonicMs() + limitMs;
  XEvent event;
  for (;;) {
    if (state.x->checkTypedWindowEvent(state.display, id, type, &event)) return true;
    const long left = deadline - MonotonicMs();
    if (left <= 0) return false;
    pollfd descriptor = {state.x->connectionNumber(state.display), POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(left));
  }
}

// Takes every pending Expose event of the window; true when there was one.
bool TakeExposures(Connection& state, Window id) {
  bool exposed = false;
  XEvent event;
  while (state.x->checkTypedWindowEvent(state.display, id, Expose, &event)) exposed = true;
  return exposed;
}

int ShiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

unsigned long Scale(uint32_t channel, unsigned long mask) {
  const int shift = ShiftOf(mask);
  const unsigned long maximum = mask >> shift;
  return ((channel * maximum + 127) / 255) << shift;
}

XImage* MakeImage(Connection& state, const bmp::Bitmap& bitmap) {
  Display* display = state.display;
  const int screen = state.x->defaultScreen(display);
  Visual* visual = state.x->defaultVisual(display, screen);
  const int depth = state.x->defaultDepth(display, screen);
  XImage* image = state.x->createImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                       nullptr, static_cast<unsigned>(bitmap.width),
                                       static_cast<unsigned>(bitmap.height), 32, 0);
  if (!image) return nullptr;
  // XDestroyImage releases the pixel memory with free().
  image->data = static_cast<char*>(
      std::malloc(static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(image->height)));
  if (!image->data) {
    XDestroyImage(image);
    return nullptr;
  }
  // The usual 24-bit visual keeps 0x00RRGGBB in 32-bit pixels of the machine's own byte order:
  // the decoded rows are the image's rows as they are.
  const uint32_t probe = 1;
  const bool littleEndian = *reinterpret_cast<const unsigned char*>(&probe) == 1;
  if (image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
      visual->blue_mask == 0xFF && image->byte_order == (littleEndian ? LSBFirst : MSBFirst)) {
    for (int y = 0; y < bitmap.height; ++y) {
      std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line,
                  &bitmap.pixels[static_cast<size_t>(y) * bitmap.width],
                  static_cast<size_t>(bitmap.width) * 4);
    }
    return image;
  }
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const uint32_t rgb = bitmap.pixels[static_cast<size_t>(y) * bitmap.width + x];
      const unsigned long value = Scale((rgb >> 16) & 0xFF, visual->red_mask) |
                                  Scale((rgb >> 8) & 0xFF, visual->green_mask) |
                                  Scale(rgb & 0xFF, visual->blue_mask);
      XPutPixel(image, x, y, value);
    }
  }
  return image;
}

}  // namespace

// ---- Bitmaps ----------------------------------------------------------------------------------

BitmapHandle LoadBitmapFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return nullptr;
  std::vector<unsigned char> bytes;
  // Read in one piece when the size is known (it is on the splash's way to the screen); a file
  // that grows meanwhile is read on in chunks.
  struct stat status;
  if (fstat(fileno(file), &status) == 0 && status.st_size > 0 &&
      static_cast<uint64_t>(status.st_size) < (uint64_t{1} << 31)) {
    bytes.resize(static_cast<size_t>(status.st_size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  }
  unsigned char chunk[65536];
  size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return nullptr;
  auto* bitmap = new DecodedBitmap();
  if (!bmp::DecodeBmp(bytes.data(), bytes.size(), bitmap->pixels)) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

bool GetBitmapSize(BitmapHandle handle, int& width, int& height) {
  if (!handle) return false;
  const auto* bitmap = static_cast<const DecodedBitmap*>(handle);
  width = bitmap->pixels.width;
  height = bitmap->pixels.height;
  return true;
}

void FreeBitmap(BitmapHandle handle) {
  auto* bitmap = static_cast<DecodedBitmap*>(handle);
  if (!bitmap) return;
  if (bitmap->image) XDestroyImage(bitmap->image);
  delete bitmap;
}

BitmapHandle ScaleBitmap(BitmapHandle handle, int width, int height) {
  const auto* bitmap = static_cast<const DecodedBitmap*>(handle);
  if (!bitmap) return nullptr;
  auto* scaled = new DecodedBitmap();
  if (!bmp::ScaleSmooth(bitmap->pixels, width, height, scaled->pixels)) {
    delete scaled;
    return nullptr;
  }
  return scaled;
}

// ---- Screen -----------------------------------------------------------------------------------

WindowRect GetPrimaryScreenArea() {
  Connection* state = Connect();
  if (!state) return {0, 0, 0, 0};
  Display* display = state->display;
  const int screen = state->x->defaultScreen(display);
  const WindowRect whole = {0, 0, state->x->displayWidth(display, screen),
                            state->x->displayHeight(display, screen)};
  std::vector<posix::Monitor> randr;
  std::vector<WindowRect> xinerama;
  const posix::MonitorFunctions& monitors = posix::LoadRandr();
  if (monitors.getMonitors) {
    int count = 0;
    XRRMonitorInfo* list =
        monitors.getMonitors(display, state->x->rootWindow(display, screen), True, &count);
    for (int i = 0; list && i < count; ++i) {
      randr.push_back(
          {{list[i].x, list[i].y, list[i].x + list[i].width, list[i].y + list[i].height},
           list[i].primary != 0});
    }
    if (list) monitors.freeMonitors(list);
  }
  // Xinerama is only asked where RandR lists no monitor (a server with real Xinerama has no RandR).
  if (randr.empty() && posix::LoadXinerama().queryScreens && monitors.xineramaActive(display)) {
    int count = 0;
    XineramaScreenInfo* list = monitors.queryScreens(display, &count);
    for (int i = 0; list && i < count; ++i) {
      xinerama.push_back({list[i].x_org, list[i].y_org, list[i].x_org + list[i].width,
                          list[i].y_org + list[i].height});
    }
    if (list) state->x->free(list);
  }
  return posix::ChoosePrimaryArea(randr, xinerama, whole);
}

void EndScreenQueries() { CloseIfUnused(State()); }

// The desktop's scale reaches X clients as the Xft.dpi resource.
int GetScreenDpi() {
  Connection* state = Connect();
  if (!state) return 96;
  const int dpi = posix::ParseXftDpi(state->x->resourceManagerString(state->display));
  return dpi > 0 ? dpi : 96;
}

// ---- Window classes ---------------------------------------------------------------------------

// X11 has no window classes: the description is only remembered, under an atom of our own, so
// that registration happens once per description as elsewhere.
ClassAtom RegisterWindowClass(WindowClassInfo& info) {
  static ClassAtom lastAtom = 0;
  if (info.atom == 0) info.atom = ++lastAtom;
  return info.atom;
}

// ---- Windows ----------------------------------------------------------------------------------

WindowImpl::~WindowImpl() {
  // A window that outlives its object must not route to it any more.
  if (window_) Forget(State(), ToWindow(window_));
}

WindowHandle WindowImpl::CreateFromAtom(ClassAtom atom, WindowHandle /*parent*/,
                                        const WindowRect& rect, const char* /*title*/,
                                        unsigned long /*style*/, unsigned long /*exStyle*/) {
  if (atom == 0) return nullptr;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return nullptr;
  Connection* state = Connect();
  if (!state) return nullptr;
  Display* display = state->display;
  // Override-redirect stands for the popup style: no frame, no title, no taskbar entry. With no
  // background the server never clears it, which is what answering the erase message means.
  XSetWindowAttributes attributes = {};
  attributes.override_redirect = True;
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const Window id = state->x->createWindow(
      display, state->x->rootWindow(display, state->x->defaultScreen(display)), rect.left, rect.top,
      static_cast<unsigned>(width), static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
      CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
  if (id == 0) return nullptr;
  state->windows.push_back({id, this, false});
  window_ = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(id));
  return window_;
}

bool WindowImpl::DestroyWindow() {
  if (!window_) return false;
  Connection& state = State();
  const Window id = ToWindow(window_);
  Forget(state, id);
  state.x->destroyWindow(state.display, id);
  // Gone from the screen before the launcher goes on.
  state.x->sync(state.display, True);
  OnFinalMessage();
  CloseIfUnused(state);
  return true;
}

void ShowWindowNormal(WindowHandle handle) {
  Connection& state = State();
  if (!handle || !state.display) return;
  const Window id = ToWindow(handle);
  state.x->mapRaised(state.display, id);
  state.x->flush(state.display);
  WaitForEvent(state, id, MapNotify, kShowWaitMs);
}

void PaintWindowNow(WindowHandle handle) {
  Connection& state = State();
  if (!handle || !state.display) return;
  const Window id = ToWindow(handle);
  LiveWindow* window = Find(state, id);
  if (!window) return;
  // The first paint waits for the server's exposure, so that what is drawn is not cleared again.
  bool exposed = TakeExposures(state, id);
  if (!exposed && !window->painted) exposed = WaitForEvent(state, id, Expose, kShowWaitMs);
  if (exposed || !window->painted) Route(*window, kMessagePaint);
}

void PaintBitmap(WindowHandle handle, BitmapHandle bitmapHandle) {
  Connection& state = State();
  auto* bitmap = static_cast<DecodedBitmap*>(bitmapHandle);
  if (!handle || !bitmap || !state.display) return;
  if (!bitmap->image) bitmap->image = MakeImage(state, bitmap->pixels);
  if (!bitmap->image) return;
  const Window id = ToWindow(handle);
  GC gc = state.x->createGC(state.display, id, 0, nullptr);
  state.x->putImage(state.display, id, gc, bitmap->image, 0, 0, 0, 0,
                    static_cast<unsigned>(bitmap->pixels.width),
                    static_cast<unsigned>(bitmap->pixels.height));
  state.x->freeGC(state.display, gc);
  state.x->sync(state.display, False);
}

namespace {

// Takes one of our windows off the screen; by the owner.
void Withdraw(Connection& state, Window id) {
  if (!state.display || !Find(state, id)) return;
  state.x->unmapWindow(state.display, id);
  state.x->sync(state.display, False);
}

}  // namespace

namespace posix {

void DispatchPendingWindowEvents() {
  // While a window thread runs, the events are its own to read.
  if (threadRuns.load()) return;
  Connection& state = State();
  if (!state.display) return;
  for (size_t i = 0; i < state.windows.size(); ++i) {
    if (TakeExposures(state, state.windows[i].id)) Route(state.windows[i], kMessagePaint);
  }
}

// How long a dialog waits for the window thread to take the window off the screen; its turn comes
// at least every watch interval, so this bound is only met when the thread is already ending.
constexpr int kWithdrawWaitMs = 500;

void WithdrawWindow(WindowHandle handle) {
  if (!handle) return;
  if (!threadRuns.load()) {
    Withdraw(State(), ToWindow(handle));
    return;
  }
  withdrawRequest.store(ToWindow(handle));
  for (int waited = 0; waited < kWithdrawWaitMs && withdrawRequest.load() != 0; waited += 10) {
    usleep(10000);
  }
}

}  // namespace posix

// ---- Window threads -----------------------------------------------------------------------------

namespace {

struct ThreadStart {
  void (*setUp)(void*);
  void (*body)(void*);
  void* argument;
  pthread_mutex_t lock;
  pthread_cond_t changed;
  bool ready;
};

XErrorHandler previousErrorHandler = nullptr;

// The watch asks about windows of other clients, which may be gone by the time the request
// arrives; such errors on our connection are expected and ignored. Others go where they went.
// Runs on whichever thread meets the error, so it reads nothing but the atomic.
int IgnoreOwnErrors(Display* display, XErrorEvent* error) {
  if (display == errorDisplay.load()) return 0;
  return previousErrorHandler ? previousErrorHandler(display, error) : 0;
}

bool HasOurPid(Connection& state, Window id) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = state.x->getWindowProperty(state.display, id, state.pidAtom, 0, 1, False,
                                                XA_CARDINAL, &type, &format, &count, &after, &data);
  bool ours = false;
  if (status == Success && data && type == XA_CARDINAL && format == 32 && count == 1) {
    // Items of format 32 come as longs.
    ours = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(getpid());
  }
  if (data) state.x->free(data);
  return ours;
}

// How far below a root child the window carrying _NET_WM_PID may lie: a window manager's frame,
// wrappers of its own between frame and client (two are common, as with reparenting compositors),
// then the client.
constexpr int kClientSearchDepth = 4;
// How many windows are asked about for one root child at most, so that a large tree of another
// client costs little.
constexpr int kClientSearchWindows = 64;

// Whether `id` or a window up to `depth` levels below it carries our _NET_WM_PID.
bool SubtreeHasOurPid(Connection& state, Window id, int depth, int& budget) {
  if (--budget < 0) return false;
  if (HasOurPid(state, id)) return true;
  if (depth == 0) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  bool ours = false;
  if (state.x->queryTree(state.display, id, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !ours && budget > 0; ++i) {
      ours = SubtreeHasOurPid(state, children[i], depth - 1, budget);
    }
  }
  if (children) state.x->free(children);
  return ours;
}

// A top-level window of this process: the window itself carries our _NET_WM_PID, or, under a
// window manager that framed it, a window inside the frame does.
bool IsApplicationWindow(Connection& state, Window id) {
  if (Find(state, id)) return false;
  int budget = kClientSearchWindows;
  return SubtreeHasOurPid(state, id, kClientSearchDepth, budget);
}

void NoteApplicationWindow(Connection& state, Window id) {
  for (Window known : state.applicationWindows) {
    if (known == id) return;
  }
  if (IsApplicationWindow(state, id)) state.applicationWindows.push_back(id);
}

void ForgetApplicationWindow(Connection& state, Window id) {
  for (size_t i = 0; i < state.applicationWindows.size(); ++i) {
    if (state.applicationWindows[i] == id) {
      state.applicationWindows.erase(state.applicationWindows.begin() +
                                     static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Starts following the root window's children, which are the top-level windows (or, under a
// window manager, their frames); those already mapped are looked at once.
void StartWatching(Connection& state) {
  Display* display = state.display;
  const Window rootWindow = state.x->rootWindow(display, state.x->defaultScreen(display));
  state.pidAtom = state.x->internAtom(display, "_NET_WM_PID", False);
  state.x->selectInput(display, rootWindow, SubstructureNotifyMask);
  state.watching = true;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (state.x->queryTree(display, rootWindow, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (state.x->getWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        NoteApplicationWindow(state, children[i]);
      }
    }
  }
  if (children) state.x->free(children);
}

// The window thread: it owns the connection from here until it ends.
void* WindowThreadMain(void* parameter) {
  ThreadStart* start = static_cast<ThreadStart*>(parameter);
  void (*body)(void*) = start->body;
  void* argument = start->argument;
  start->setUp(argument);
  Connection& state = State();
  // Watching is for a window that was made; without one the display has no use left.
  if (!state.windows.empty()) {
    StartWatching(state);
  } else {
    CloseIfUnused(state);
  }
  pthread_mutex_lock(&start->lock);
  start->ready = true;
  pthread_cond_signal(&start->changed);
  // The starter frees `start` once the lock is released.
  pthread_mutex_unlock(&start->lock);
  body(argument);
  return nullptr;
}

}  // namespace

ThreadHandle StartWindowThread(void (*setUp)(void*), void (*body)(void*), void* argument) {
  ThreadStart start = {setUp, body, argument, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER,
                       false};
  // Before the VM exists: a toolkit that sets a handler of its own later keeps ours behind it.
  const X11Functions* x = std::getenv("DISPLAY") ? posix::LoadX11() : nullptr;
  if (x && !previousErrorHandler) previousErrorHandler = x->setErrorHandler(&IgnoreOwnErrors);
  // The hand-over: from here the connection is the window thread's.
  threadRuns.store(true);
  auto* thread = new pthread_t;
  if (pthread_create(thread, nullptr, &WindowThreadMain, &start) != 0) {
    delete thread;
    threadRuns.store(false);
    return nullptr;
  }
  pthread_mutex_lock(&start.lock);
  while (!start.ready) pthread_cond_wait(&start.changed, &start.lock);
  pthread_mutex_unlock(&start.lock);
  pthread_cond_destroy(&start.changed);
  pthread_mutex_destroy(&start.lock);
  return thread;
}

void JoinWindowThread(ThreadHandle handle) {
  auto* thread = static_cast<pthread_t*>(handle);
  if (!thread) return;
  pthread_join(*thread, nullptr);
  delete thread;
  // The hand-back: the thread has ended, the connection is the launcher thread's again.
  threadRuns.store(false);
}

void PumpWindowMessages(int ms) {
  Connection& state = State();
  const Window withdraw = withdrawRequest.load();
  if (withdraw != 0) {
    Withdraw(state, withdraw);
    Window served = withdraw;
    withdrawRequest.compare_exchange_strong(served, 0);
  }
  if (!state.display) {
    poll(nullptr, 0, ms);
    return;
  }
  Display* display = state.display;
  if (state.x->pending(display) == 0) {
    pollfd descriptor = {state.x->connectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, ms);
  }
  while (state.display && state.x->pending(display) > 0) {
    XEvent event;
    state.x->nextEvent(display, &event);
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) {
          LiveWindow* window = Find(state, event.xexpose.window);
          if (window) Route(*window, kMessagePaint);
        }
        break;
      case MapNotify:
        if (state.watching && event.xmap.event != event.xmap.window) {
          NoteApplicationWindow(state, event.xmap.window);
        }
        break;
      case UnmapNotify:
        if (event.xunmap.event != event.xunmap.window) {
          ForgetApplicationWindow(state, event.xunmap.window);
        }
        break;
      case DestroyNotify:
        if (event.xdestroywindow.event != event.xdestroywindow.window) {
          ForgetApplicationWindow(state, event.xdestroywindow.window);
        }
        break;
      default:
        break;
    }
  }
}

// The pump's wait is bounded by its caller's interval, so it returns soon without being woken.
void WakeWindowThread(WindowHandle /*window*/) {}

bool ApplicationWindowVisible(WindowHandle except) {
  Connection& state = State();
  for (Window id : state.applicationWindows) {
    if (id != ToWindow(except)) return true;
  }
  return false;
}

long MonotonicMilliseconds() { return MonotonicMs(); }

}  // namespace platform
