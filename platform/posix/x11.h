// libX11, reached at run time: the launcher must start where no X11 is installed, so nothing links
// against it. The functions are looked up by name when first needed; AWT later loads the same
// library, which then stays shared.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace platform {
namespace posix {

struct X11Functions {
  decltype(&::XInitThreads) initThreads;
  decltype(&::XOpenDisplay) openDisplay;
  decltype(&::XCloseDisplay) closeDisplay;
  decltype(&::XDefaultScreen) defaultScreen;
  decltype(&::XRootWindow) rootWindow;
  decltype(&::XDisplayWidth) displayWidth;
  decltype(&::XDisplayHeight) displayHeight;
  decltype(&::XDefaultVisual) defaultVisual;
  decltype(&::XDefaultDepth) defaultDepth;
  decltype(&::XConnectionNumber) connectionNumber;
  decltype(&::XCreateWindow) createWindow;
  decltype(&::XDestroyWindow) destroyWindow;
  decltype(&::XMapRaised) mapRaised;
  decltype(&::XUnmapWindow) unmapWindow;
  decltype(&::XCreateImage) createImage;
  decltype(&::XPutImage) putImage;
  decltype(&::XCreateGC) createGC;
  decltype(&::XFreeGC) freeGC;
  decltype(&::XSync) sync;
  decltype(&::XFlush) flush;
  decltype(&::XCheckTypedWindowEvent) checkTypedWindowEvent;
  decltype(&::XPending) pending;
  decltype(&::XNextEvent) nextEvent;
  decltype(&::XSelectInput) selectInput;
  decltype(&::XInternAtom) internAtom;
  decltype(&::XGetWindowProperty) getWindowProperty;
  decltype(&::XResourceManagerString) resourceManagerString;
  decltype(&::XSetErrorHandler) setErrorHandler;
  // Reading the screen back: the tests look at the window through these.
  decltype(&::XGetImage) getImage;
  decltype(&::XQueryTree) queryTree;
  decltype(&::XGetWindowAttributes) getWindowAttributes;
  decltype(&::XFree) free;
  // Playing another client: the tests frame windows as a window manager does.
  decltype(&::XChangeProperty) changeProperty;
};

// The functions, or null when libX11 or one of them is missing.
const X11Functions* LoadX11();

// The monitor lists of the RandR and Xinerama extensions, each in its own library that may be
// missing; a member is null when its library or function is.
struct MonitorFunctions {
  decltype(&::XRRGetMonitors) getMonitors;
  decltype(&::XRRFreeMonitors) freeMonitors;
  decltype(&::XineramaIsActive) xineramaActive;
  decltype(&::XineramaQueryScreens) queryScreens;
};
const MonitorFunctions& LoadRandr();
const MonitorFunctions& LoadXinerama();

}  // namespace posix
}  // namespace platform
