// The machine's physical memory on POSIX systems.
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

bool GetPhysicalMemorySize(unsigned long long& bytes) {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return false;
  bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  return true;
}

}  // namespace platform
