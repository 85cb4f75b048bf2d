// Threads that run until the process ends, and the monitor they hand state over with, on POSIX.
#include <pthread.h>

#include "platform/platform.h"

namespace platform {

namespace {

// The body and argument travel to the new thread in one heap block, since pthread_create passes a
// single pointer.
struct ThreadStart {
  void (*body)(void*);
  void* argument;
};

void* RunThread(void* start) {
  // Copied out and freed before the body runs, since a body may run until the process ends.
  const ThreadStart copy = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  copy.body(copy.argument);
  return nullptr;
}

}  // namespace

bool StartDetachedThread(void (*body)(void*), void* argument) {
  ThreadStart* start = new ThreadStart{body, argument};
  pthread_t thread;
  // On failure no thread ever saw the block, so it is freed here.
  if (pthread_create(&thread, nullptr, RunThread, start) != 0) {
    delete start;
    return false;
  }
  // Detached, so an ended thread's resources go back without a join.
  pthread_detach(thread);
  return true;
}

struct Monitor::State {
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
};

Monitor::Monitor() : state_(new State) {}
Monitor::~Monitor() { delete state_; }
void Monitor::Enter() { pthread_mutex_lock(&state_->mutex); }
void Monitor::Leave() { pthread_mutex_unlock(&state_->mutex); }
// Must be called entered; the mutex is released while waiting and held again on return, and a wake
// may be spurious.
void Monitor::Wait() { pthread_cond_wait(&state_->condition, &state_->mutex); }
// Wakes every waiting thread, not just one.
void Monitor::Notify() { pthread_cond_broadcast(&state_->condition); }

}  // namespace platform
