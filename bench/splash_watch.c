/* Time to splash: starts commands and times each from its start to the X server's map of a window
 * of the given size, seen as the MapNotify that a watcher of the root window receives. Commands
 * run in alternating rounds (each round runs all of them in turn), so that a slow stretch of the
 * machine weighs on all alike; each is killed once its window is mapped.
 *
 *   splash_watch ROUNDS WIDTH HEIGHT NAME=COMMAND... (COMMAND split at blanks)
 *
 * Prints one line per command: its name, then every time in microseconds, in round order. */
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kMaxCommands = 8, kMaxRounds = 100, kMaxArgs = 32, kMaxCreated = 256 };

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

/* One run: the microseconds from fork to the map of a WIDTH x HEIGHT child of the root, or -1
 * when none came within 10 s. */
static long long run_once(Display* display, char** argv, int width, int height) {
  Window created[kMaxCreated];
  int created_count = 0;
  XEvent event;
  while (XPending(display)) XNextEvent(display, &event); /* nothing from earlier runs */
  const long long started = now_us();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  long long mapped = -1;
  const int fd = ConnectionNumber(display);
  while (mapped < 0 && now_us() - started < 10000000) {
    if (!XPending(display)) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      struct timeval wait = {0, 100000};
      select(fd + 1, &set, NULL, NULL, &wait);
      continue;
    }
    XNextEvent(display, &event);
    const long long at = now_us();
    if (event.type == CreateNotify && event.xcreatewindow.width == width &&
        event.xcreatewindow.height == height && created_count < kMaxCreated) {
      created[created_count++] = event.xcreatewindow.window;
    } else if (event.type == MapNotify) {
      for (int i = 0; i < created_count; ++i) {
        if (created[i] == event.xmap.window) mapped = at - started;
      }
    }
  }
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  return mapped;
}

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: splash_watch ROUNDS WIDTH HEIGHT NAME=COMMAND...\n");
    return 2;
  }
  const int rounds = atoi(argv[1]);
  const int width = atoi(argv[2]);
  const int height = atoi(argv[3]);
  const int commands = argc - 4;
  if (rounds < 1 || rounds > kMaxRounds || commands > kMaxCommands) return 2;
  char* names[kMaxCommands];
  char* args[kMaxCommands][kMaxArgs + 1];
  for (int c = 0; c < commands; ++c) {
    char* entry = argv[4 + c];
    char* equals = strchr(entry, '=');
    if (!equals) return 2;
    *equals = '\0';
    names[c] = entry;
    int n = 0;
    for (char* word = strtok(equals + 1, " "); word && n < kMaxArgs; word = strtok(NULL, " ")) {
      args[c][n++] = word;
    }
    args[c][n] = NULL;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "splash_watch: no display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  long long times[kMaxCommands][kMaxRounds];
  for (int r = 0; r < rounds; ++r) {
    for (int c = 0; c < commands; ++c) {
      times[c][r] = run_once(display, args[c], width, height);
      usleep(50000); /* the server settles after the kill */
    }
  }
  for (int c = 0; c < commands; ++c) {
    printf("%s", names[c]);
    for (int r = 0; r < rounds; ++r) printf(" %lld", times[c][r]);
    printf("\n");
  }
  XCloseDisplay(display);
  return 0;
}
