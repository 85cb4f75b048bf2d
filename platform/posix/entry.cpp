// The process entry point on POSIX systems.
#include "launcher/java_launcher.h"
#include "platform/posix/internal.h"

int main(int argc, char** argv) {
  platform::posix::SetProcessArguments(argc, argv);
  return LaunchApplication();
}
