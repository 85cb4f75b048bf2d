// The Windows entry point: WinMain for the GUI executables, main for the console ones, which
// first send error reports to standard error instead of a box. Only one of the two may exist in
// an executable: mingw's C runtime calls a main of the program's own in preference to WinMain.
// Everything they receive is also available from the system where the launch needs it, so they
// only start the launch.
#include <windows.h>

#include "launcher/java_launcher.h"
#include "platform/platform.h"

#ifdef JLAUNCH_CONSOLE
int main() {
  platform::SetErrorOutput(platform::ErrorOutput::kStandardError);
  return LaunchApplication();
}
#else
int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandTail*/,
                   int /*showCommand*/) {
  return LaunchApplication();
}
#endif
