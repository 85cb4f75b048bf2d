// The VM's print, exit and abort hooks, the text kept while the VM is created, and the exit
// listeners.
//
// Threads: the launcher's main thread owns the creation state; it registers the exit listeners and
// opens and closes the keeping window (BeginVmCreation/EndVmCreation) around JNI_CreateJavaVM. Any
// VM thread may print, exit or abort: the kept text is appended under a spin lock, and only while
// g_keeping is set (after creation the hook reads that one flag and passes the text on); a listener
// entry is written before the count that publishes it. Everything here is static, zero-initialised
// and never destroyed, since a VM thread may print until the process ends.
#include "vm/vm_hooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

namespace {

std::atomic<bool> g_keeping{false};
std::atomic_flag g_keptLock = ATOMIC_FLAG_INIT;
char g_kept[kVmSaidLimit + 1];
int g_keptLength = 0;
VmCreationAbortHandler g_onAbort = nullptr;
void* g_onAbortContext = nullptr;

constexpr int kMaxExitListeners = 8;
struct ExitListenerEntry {
  VmExitListener listener;
  void* context;
};
ExitListenerEntry g_exitListeners[kMaxExitListeners];
std::atomic<int> g_exitListenerCount{0};

// At most this many lines of what the VM said go into a message; the rest is in the log.
constexpr int kVmWordsMaxLines = 20;

void LockKept() {
  while (g_keptLock.test_and_set(std::memory_order_acquire)) {
  }
}
void UnlockKept() { g_keptLock.clear(std::memory_order_release); }

void Keep(const char* format, va_list args) {
  LockKept();
  if (g_keeping.load(std::memory_order_relaxed) && g_keptLength < kVmSaidLimit) {
    const int room = kVmSaidLimit - g_keptLength;
    const int written = platform::FormatVmOutput(g_kept + g_keptLength, room + 1, format, args);
    if (written > 0) g_keptLength += written < room ? written : room;
  }
  UnlockKept();
}

jint JNICALL OnVmPrint(FILE* stream, const char* format, va_list args) {
  if (g_keeping.load(std::memory_order_acquire)) {
    va_list copy;
    va_copy(copy, args);
    Keep(format, copy);
    va_end(copy);
  }
  return platform::PassOnVmOutput(stream, format, args);
}

void JNICALL OnVmExit(jint code) {
  const int count = g_exitListenerCount.load(std::memory_order_acquire);
  for (int i = 0; i < count; ++i) {
    g_exitListeners[i].listener(static_cast<int>(code), g_exitListeners[i].context);
  }
}

// During creation the VM has given up and ends the process as soon as this returns; the launcher
// shows why first and ends it itself with the exit code of every failed launch. After creation
// (a crash) the VM's own ending stands.
void JNICALL OnVmAbort() {
  if (!g_keeping.load(std::memory_order_acquire)) return;
  const VmCreationAbortHandler handler = g_onAbort;
  void* context = g_onAbortContext;
  CString vmSaid;
  EndVmCreation(vmSaid);
  if (handler) handler(vmSaid, context);
  std::exit(-1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void AddVmExitListener(VmExitListener listener, void* context) {
  const int count = g_exitListenerCount.load(std::memory_order_relaxed);
  if (count >= kMaxExitListeners || !listener) return;
  g_exitListeners[count] = ExitListenerEntry{listener, context};
  g_exitListenerCount.store(count + 1, std::memory_order_release);
}

void AppendVmHookOptions(std::vector<JavaVMOption>& options) {
  // The VM reads its options in order and prints about an option as it reads it: the hooks come
  // first so that even the first option's complaint goes through them.
  JavaVMOption hooks[] = {
      {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&OnVmPrint)},
      {const_cast<char*>("exit"), reinterpret_cast<void*>(&OnVmExit)},
      {const_cast<char*>("abort"), reinterpret_cast<void*>(&OnVmAbort)},
  };
  for (const JavaVMOption& hook : hooks) options.push_back(hook);
}

void BeginVmCreation(VmCreationAbortHandler onAbort, void* context) {
  LockKept();
  g_keptLength = 0;
  g_onAbort = onAbort;
  g_onAbortContext = context;
  g_keeping.store(true, std::memory_order_release);
  UnlockKept();
}

void EndVmCreation(CString& vmSaid) {
  LockKept();
  g_keeping.store(false, std::memory_order_release);
  vmSaid = CString(g_kept, g_keptLength);
  g_keptLength = 0;
  g_onAbort = nullptr;
  g_onAbortContext = nullptr;
  UnlockKept();
}

CString AppendVmWords(const CString& message, const CString& vmSaid) {
  int start = 0;
  int end = vmSaid.GetLength();
  while (start < end && IsBlank(vmSaid[start])) ++start;
  while (end > start && IsBlank(vmSaid[end - 1])) --end;
  if (start == end) return message;
  int cut = start;
  int lines = 0;
  while (cut < end && lines < kVmWordsMaxLines) {
    const int lineEnd = vmSaid.FindChar('\n', cut);
    cut = lineEnd < 0 || lineEnd >= end ? end : lineEnd + 1;
    ++lines;
  }
  CString words = vmSaid.Mid(start, cut - start);
  while (!words.IsEmpty() && IsBlank(words[words.GetLength() - 1])) {
    words = words.Left(words.GetLength() - 1);
  }
  CString text = message;
  if (!text.IsEmpty() && text[text.GetLength() - 1] != '\n') text += '\n';
  text += '\n';
  text += words;
  text += cut < end ? "\n...\n" : "\n";
  return text;
}
