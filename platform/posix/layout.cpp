// The POSIX rules of paths and runtime folders: separator, settings name, marker and JVM names.
#include "platform/platform.h"

namespace platform {

#if defined(__x86_64__)
#define JLAUNCH_JAVA8_ARCH "amd64"
#elif defined(__i386__)
#define JLAUNCH_JAVA8_ARCH "i386"
#elif defined(__aarch64__)
#define JLAUNCH_JAVA8_ARCH "aarch64"
#else
#define JLAUNCH_JAVA8_ARCH "unknown"
#endif

const char kPathSeparator = '/';
const SettingsNameRule kSettingsNameRule = SettingsNameRule::kLastDotOfFileName;

// Java 9 and later keep their libraries in lib/; Java 8 in lib/<arch>/.
const char* const kJavaMarkerNames[] = {"lib/libjava.so", "lib/" JLAUNCH_JAVA8_ARCH "/libjava.so",
                                        nullptr};
const char* const kJvmLibraryNames[] = {"lib/client/libjvm.so", "lib/server/libjvm.so",
                                        "lib/" JLAUNCH_JAVA8_ARCH "/client/libjvm.so",
                                        "lib/" JLAUNCH_JAVA8_ARCH "/server/libjvm.so", nullptr};
const char kPrivateJreFolder[] = "jre/";
// A JDK 8 keeps its runtime, JVM library and all, in this subfolder.
const char kInstalledJdkRuntimeFolder[] = "jre/";

}  // namespace platform
