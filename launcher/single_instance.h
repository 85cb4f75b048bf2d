// One running instance per application name: the message a later launch hands over (its current
// folder and arguments), and the first instance's side that receives and delivers it.
#pragma once

#include <jni.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "platform/platform.h"

// How long a later launch tries to reach the first before it starts on its own.
constexpr long kInstanceTimeoutMs = 10000;

// What a later launch hands over: its current folder and its arguments, each in UTF-8.
struct InstanceHandover {
  std::string folder;
  std::vector<std::string> arguments;
};

// The wire form: a little-endian 32-bit count of texts (the folder, then each argument), then
// each text as a 32-bit length and its bytes. Any byte may occur in a text.
std::string EncodeHandover(const InstanceHandover& handover);
// False when `bytes` is not exactly one such message.
bool DecodeHandover(const std::string& bytes, InstanceHandover& handover);

// The first instance's receiver. Threads: the main thread creates it and starts its two threads,
// then writes nothing but the VM, once, through MainCalled. The listener thread owns the
// listening channel and each connection: it reads a later launch's message, answers it and
// appends it to the queue. The delivery thread owns the VM attachment and the handler: it waits
// for the VM, then takes messages from the queue in order. The queue and the VM are guarded by
// the monitor. The object is never destroyed: its threads run until the process ends.
class CInstanceReceiver {
 public:
  // Starts receiving on `listener` (owned from now on); `handler` is "<class>.<method>" or empty.
  // Null when a thread could not be started (the name is then released).
  static CInstanceReceiver* Start(platform::InstanceChannel* listener, const CString& handler);

  // main of `mainClass` (slashed) is about to be called in `vm` on the main thread (`env`):
  // messages are delivered once main's frame is on that thread's stack.
  void MainCalled(JavaVM* vm, JNIEnv* env, const CString& mainClass);
  // main has returned (or thrown); from the main thread.
  void MainReturned();
  // Frees the name for a new process; from any thread.
  void Release();

 private:
  CInstanceReceiver(platform::InstanceChannel* listener, const CString& handler);
  static void Listen(void* self);
  static void Deliver(void* self);
  void Receive(platform::InstanceChannel* channel);
  void Hand(JNIEnv* env, jclass handlerClass, jmethodID handler, const InstanceHandover& item);
  void WaitForMainEntered(JNIEnv* env);
  bool MainOnStack(JNIEnv* env, jmethodID getStackTrace, jmethodID getClassName,
                   jmethodID getMethodName);

  platform::InstanceChannel* const listener_;
  const CString handler_;
  platform::Monitor monitor_;
  std::vector<InstanceHandover> queue_;  // guarded by monitor_
  JavaVM* vm_ = nullptr;                 // guarded by monitor_
  // Written by the main thread before vm_ (read after it): main's thread as a global reference
  // (null when it could not be had) and main's class in dotted form.
  jobject mainThread_ = nullptr;
  CString mainClass_;
  std::atomic<bool> mainReturned_{false};
};
