// The Windows entry point. Everything it receives is also available from the system where the
// launch needs it (the module handle, the whole command line), so it only starts the launch.
#include <windows.h>

#include "launcher/java_launcher.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandTail*/,
                   int /*showCommand*/) {
  return LaunchApplication();
}
