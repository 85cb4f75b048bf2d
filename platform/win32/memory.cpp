// The machine's physical memory on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool GetPhysicalMemorySize(unsigned long long& bytes) {
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return false;
  bytes = status.ullTotalPhys;
  return true;
}

}  // namespace platform
