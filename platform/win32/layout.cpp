// The Windows rules of paths and runtime folders: separator, settings name, marker and JVM names.
#include "platform/platform.h"

namespace platform {

const char kPathSeparator = '\\';
const SettingsNameRule kSettingsNameRule = SettingsNameRule::kLastDotOfPath;
const char* const kJavaMarkerNames[] = {"bin\\java.dll", nullptr};
const char* const kJvmLibraryNames[] = {"bin\\client\\jvm.dll", "bin\\server\\jvm.dll",
                                        "bin\\classic\\jvm.dll", "bin\\hotspot\\jvm.dll", nullptr};
const char kPrivateJreFolder[] = "jre\\";
// A registered JavaHome names the runtime itself.
const char kInstalledJdkRuntimeFolder[] = "";

}  // namespace platform
