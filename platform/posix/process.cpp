// Process services around the launch on POSIX systems: the locale; the rest has no counterpart.
#include <clocale>

#include "platform/platform.h"

namespace platform {

// Only what the launcher itself uses before the VM exists: the character set that text is stepped
// through, and the language of the system's messages. The VM sets every category from the
// environment itself while it is created, and that is cheaper when these two are set already.
void SetDefaultThreadLocale() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

// There is no COM, no common-controls library and no window module here.
long InitializeCom() { return 0; }
void UninitializeCom() {}
void InitializeCommonControls() {}
long InitializeWindowModule() { return 0; }
void TerminateWindowModule() {}

}  // namespace platform
