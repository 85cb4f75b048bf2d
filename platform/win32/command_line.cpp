// The command line on Windows: the whole line as the system keeps it, split by the launcher.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool ReadCommandLine(CString& wholeLine, CStringArray& /*arguments*/) {
  wholeLine = GetCommandLineA();
  return true;
}

}  // namespace platform
