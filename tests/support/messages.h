// The launcher's messages as the C++ tests expect them on standard error, each written once here.
// Typed apart from the product's own strings on purpose: a sentence changed in the product must
// make a test fail, not follow along.
#pragma once

#include <cstdio>
#include <string>

namespace messages {

inline const char kNoClassPath[] = "Java Class Path was not specified in INI file.\n";
inline const char kNoMainClass[] = "Main class was not specified in INI file.\n";
inline const char kExplicitJreMissing[] =
    "Java Runtime Environment (JRE) not found. Please specify a valid JRE path in the \"JRE Path\" "
    "INI file entry.\n";
// %s: the version range as the message words it ("between 99 and 99.9", ...).
inline const char kDownloadJre[] =
    "Java Runtime Environment (JRE) not found. Please download and install JRE (%s) from: \n"
    "https://www.java.com/download/\n";
// %s: the runtime's home, with its trailing separator.
inline const char kJvmMissing[] =
    "Java Virtual Machine (JVM) not found in JRE directory %s. Please reinstall JRE.\n";
// The start of the load failure, up to the number: %s is the library's path.
inline const char kLoadFailedStart[] = "Failed to load Java VM library: %s (errno = ";
// The start of the missing-entry-point failure, up to the number.
inline const char kNoCreateEntryStart[] =
    "Windows exception: cannot find CreateJavaVM JNI (errno = ";
inline const char kModulePathFailedStart[] =
    "Windows exception: failed to get the module path (errno = ";
inline const char kCreateFailed[] = "JNI exception: failed to create the Java VM.\n";
// %s: the main class in slash form.
inline const char kMainClassNotFound[] = "Could not find the main class %s.\n";
inline const char kLoadMainClassFailed[] = "Failed to load Main Class: %s.\n";
inline const char kNoMainMethod[] = "No main method found in specified class.\n";

// One of the formats above with its text filled in.
inline std::string Format(const char* format, const std::string& text) {
  const int length = std::snprintf(nullptr, 0, format, text.c_str());
  std::string result(static_cast<size_t>(length), '\0');
  std::snprintf(result.data(), result.size() + 1, format, text.c_str());
  return result;
}

}  // namespace messages
