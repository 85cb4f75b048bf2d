/* Time to main window: starts one command and times it from its start to the X server's map of a
 * top-level window at least MINW x MINH (an application's main window, not its splash), seen as
 * the MapNotify that a watcher of the root window receives. Then ends the command the way a
 * desktop session does (SIGTERM, so that the VM's exit work, an archive written at exit included,
 * is done) and waits for it, killing it after LIMIT seconds.
 *
 *   window_watch MINW MINH LIMIT COMMAND [ARG...]
 *
 * Prints the microseconds to the map, or -1 when no such window came within 60 s. */
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

static int ignore_errors(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0; /* a window gone before it was asked about */
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: window_watch MINW MINH LIMIT COMMAND [ARG...]\n");
    return 2;
  }
  const int min_width = atoi(argv[1]);
  const int min_height = atoi(argv[2]);
  const int limit = atoi(argv[3]);
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "window_watch: no display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const long long started = now_us();
  const pid_t child = fork();
  if (child == 0) {
    /* The application's own output would mix with the figure. */
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  long long mapped = -1;
  const int fd = ConnectionNumber(display);
  XEvent event;
  while (mapped < 0 && now_us() - started < 60000000) {
    if (!XPending(display)) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      struct timeval wait = {0, 100000};
      select(fd + 1, &set, NULL, NULL, &wait);
      continue;
    }
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    const long long at = now_us();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, event.xmap.window, &attributes) &&
        attributes.width >= min_width && attributes.height >= min_height) {
      mapped = at - started;
    }
  }
  printf("%lld\n", mapped);
  fflush(stdout);
  kill(child, SIGTERM);
  for (int waited = 0; waited < limit * 10; ++waited) {
    if (waitpid(child, NULL, WNOHANG) == child) return 0;
    usleep(100000);
  }
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  XCloseDisplay(display);
  return 0;
}
