// The VM's output on Windows: the stream the VM names belongs to its own C runtime (the one its
// jvm.dll imports), whose FILE layout is not the launcher's, so that runtime's own vfprintf writes
// to it.
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace platform {

namespace {

using VfprintfFunction = int(__cdecl*)(FILE*, const char*, va_list);
// The universal C runtime's one entry behind its inline vfprintf (options 0, the default locale).
using CommonVfprintfFunction = int(__cdecl*)(unsigned long long, FILE*, const char*, void*,
                                             va_list);

// The C runtime whose data holds `stream` (its standard streams live there); null for a stream
// allocated elsewhere.
HMODULE FindStreamsRuntime(FILE* stream) {
  HMODULE runtime = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(stream), &runtime)) {
    return nullptr;
  }
  return runtime;
}

}  // namespace

int PassOnVmOutput(FILE* stream, const char* format, va_list args) {
  if (HMODULE runtime = FindStreamsRuntime(stream)) {
    // msvcrt.dll and msvcr100.dll (Java 8) export vfprintf; ucrtbase.dll (later Javas) does not.
    if (auto print = reinterpret_cast<VfprintfFunction>(
            reinterpret_cast<void*>(GetProcAddress(runtime, "vfprintf")))) {
      return print(stream, format, args);
    }
    if (auto common = reinterpret_cast<CommonVfprintfFunction>(
            reinterpret_cast<void*>(GetProcAddress(runtime, "__stdio_common_vfprintf")))) {
      return common(0, stream, format, nullptr, args);
    }
  }
  // A stream of unknown origin: the text goes to standard error, where the VM's complaints go.
  char text[2048];
  const int length = FormatVmOutput(text, sizeof text, format, args);
  if (length <= 0) return length;
  DWORD written = 0;
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return length;
  WriteFile(error, text, static_cast<DWORD>(length), &written, nullptr);
  return length;
}

int FormatVmOutput(char* buffer, int size, const char* format, va_list args) {
  if (size <= 0) return -1;
  // msvcrt's own formatter, as the system's VMs format: no printf of the launcher's is linked in.
  const int written = _vsnprintf(buffer, static_cast<size_t>(size), format, args);
  if (written < 0 || written >= size) {
    buffer[size - 1] = '\0';
    return size - 1;
  }
  return written;
}

}  // namespace platform
