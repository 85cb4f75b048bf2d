// Threads that run until the process ends, and the monitor they hand state over with, on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

DWORD WINAPI RunThread(LPVOID start) {
  const ThreadStart copy = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  copy.body(copy.argument);
  return 0;
}

}  // namespace

bool StartDetachedThread(void (*body)(void*), void* argument) {
  ThreadStart* start = new ThreadStart{body, argument};
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (!thread) {
    delete start;
    return false;
  }
  CloseHandle(thread);
  return true;
}

// Condition variables need Windows Vista; with one waiter, an auto-reset event does the same: a
// notification that comes while nobody waits stays set for the next wait.
struct Monitor::State {
  CRITICAL_SECTION lock;
  HANDLE event;
};

Monitor::Monitor() : state_(new State) {
  InitializeCriticalSection(&state_->lock);
  state_->event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

Monitor::~Monitor() {
  CloseHandle(state_->event);
  DeleteCriticalSection(&state_->lock);
  delete state_;
}

void Monitor::Enter() { EnterCriticalSection(&state_->lock); }
void Monitor::Leave() { LeaveCriticalSection(&state_->lock); }

void Monitor::Wait() {
  LeaveCriticalSection(&state_->lock);
  WaitForSingleObject(state_->event, INFINITE);
  EnterCriticalSection(&state_->lock);
}

void Monitor::Notify() { SetEvent(state_->event); }

}  // namespace platform
