// Desktop integration on POSIX systems: the current folder, the environment, starting this
// executable again, and bringing the application's window to the front under X11.
#include <dlfcn.h>
#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/posix/x11.h"

extern char** environ;

namespace platform {

bool GetCurrentFolder(CString& folder) {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) {
      folder = buffer.data();
      return true;
    }
    if (errno != ERANGE) return false;
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentFolder(const char* folder, long& error) {
  if (chdir(folder) == 0) return true;
  error = errno;
  return false;
}

// There is no taskbar identity to set: desktop files group windows by their WM_CLASS.
void SetTaskbarIdentity(const CString& /*id*/) {}

bool StartSameExecutable(const char* folder, const char* name, const char* value) {
  CString executable;
  long error = 0;
  if (!GetExecutablePath(executable, error)) return false;
  std::vector<char*> argv;
  for (int i = 0; i < posix::ProcessArgumentCount(); ++i) {
    argv.push_back(posix::ProcessArguments()[i]);
  }
  argv.push_back(nullptr);
  // The environment is this process's own, with the one variable set: it is changed here, in a
  // process that is about to end, rather than copied.
  if (setenv(name, value, 1) != 0) return false;
  // The folder is entered here for the same reason; posix_spawn has no portable folder action.
  if (chdir(folder) != 0) return false;
  pid_t child = 0;
  return posix_spawn(&child, executable.GetString(), nullptr, nullptr, argv.data(), environ) == 0;
}

// The bytes are passed on as the shell gave them: a UTF-8 locale's text is UTF-8 already, and any
// other bytes reach the first instance unchanged.
std::string NativeToUtf8(const CString& text) {
  return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

void SleepMilliseconds(long ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

void EndProcess(int code) { _exit(code); }

unsigned long CurrentProcessId() { return static_cast<unsigned long>(getpid()); }

void AllowForegroundTo(unsigned long /*processId*/) {}

namespace {

// Whether the window, or a child of it (the application's window inside a window manager's
// frame), carries this process's _NET_WM_PID; `client` receives the one that does.
bool CarriesOurPid(const posix::X11Functions* x, Display* display, Atom pidAtom, Window id,
                   int depth, Window& client) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  bool ours = false;
  if (x->getWindowProperty(display, id, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
      data && format == 32 && count == 1) {
    ours = *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(getpid());
  }
  if (data) x->free(data);
  if (ours) {
    client = id;
    return true;
  }
  if (depth == 0) return false;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned childCount = 0;
  if (x->queryTree(display, id, &root, &parent, &children, &childCount)) {
    for (unsigned i = 0; i < childCount && !ours; ++i) {
      ours = CarriesOurPid(x, display, pidAtom, children[i], depth - 1, client);
    }
  }
  if (children) x->free(children);
  return ours;
}

}  // namespace

bool BringApplicationWindowToFront() {
  const posix::X11Functions* x = std::getenv("DISPLAY") ? posix::LoadX11() : nullptr;
  if (!x) return false;
  // Looked up at each (rare) call: the library is loaded already, and a function-local static
  // would bring in the C++ runtime's guard functions.
  using SendEventFunction = decltype(&::XSendEvent);
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  const SendEventFunction sendEvent =
      library ? reinterpret_cast<SendEventFunction>(dlsym(library, "XSendEvent")) : nullptr;
  Display* display = x->openDisplay(nullptr);
  if (!display) return false;
  const Window rootWindow = x->rootWindow(display, x->defaultScreen(display));
  const Atom pidAtom = x->internAtom(display, "_NET_WM_PID", False);
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  Window top = 0;
  Window client = 0;
  if (x->queryTree(display, rootWindow, &root, &parent, &children, &count)) {
    // Stacking order, bottom first: the first of ours from the bottom is the oldest shown.
    for (unsigned i = 0; i < count && !top; ++i) {
      XWindowAttributes attributes;
      if (!x->getWindowAttributes(display, children[i], &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      if (CarriesOurPid(x, display, pidAtom, children[i], 2, client)) top = children[i];
    }
  }
  if (children) x->free(children);
  if (top) {
    x->mapRaised(display, top);
    // A window manager decides the focus; _NET_ACTIVE_WINDOW asks it to activate the window.
    if (sendEvent) {
      XEvent event;
      std::memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = client;
      event.xclient.message_type = x->internAtom(display, "_NET_ACTIVE_WINDOW", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 2;  // from a pager: the request is the user's
      sendEvent(display, rootWindow, False, SubstructureRedirectMask | SubstructureNotifyMask,
                &event);
    }
    x->sync(display, False);
  }
  x->closeDisplay(display);
  return top != 0;
}

}  // namespace platform
