/* The least an X program does to put a window on the screen: connect, create a window of the given
 * size, map it. The floor that the launcher's time to splash is measured against.
 *
 *   map_window WIDTH HEIGHT   (stays until killed) */
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  Display* display = XOpenDisplay(NULL);
  if (!display) return 1;
  XSetWindowAttributes attributes;
  attributes.override_redirect = True;
  Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, (unsigned)atoi(argv[1]),
                                (unsigned)atoi(argv[2]), 0, CopyFromParent, InputOutput,
                                CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(display, window);
  XFlush(display);
  pause();
  return 0;
}
