// The entry point of the console executables: the same launch, with error reports written to
// standard error instead of shown in a box.
#include "launcher/java_launcher.h"
#include "platform/platform.h"

int main() {
  platform::SetErrorOutput(platform::ErrorOutput::kStandardError);
  return LaunchApplication();
}
