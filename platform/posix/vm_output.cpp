// The VM's output on POSIX systems: the VM and the launcher share one C library, so its streams
// are the launcher's.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

int PassOnVmOutput(FILE* stream, const char* format, va_list args) {
  return std::vfprintf(stream, format, args);
}

int FormatVmOutput(char* buffer, int size, const char* format, va_list args) {
  if (size <= 0) return -1;
  const int full = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
  if (full < 0) return full;
  return full < size ? full : size - 1;
}

}  // namespace platform
