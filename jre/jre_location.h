// Finding the JRE's JVM library on disk.
#pragma once

#include "base/cstring.h"
#include "settings/jre_version.h"

// The first JVM library under `home` that exists, or empty text. `home` ends with a separator.
CString FindJvmLibrary(const CString& home);
// The version a runtime home (ending with a separator) declares in its `release` file; for the
// runtime folder inside a JDK 8 ("jre/"), the JDK's file above it. No components when none is
// declared.
JreVersion ReadRuntimeVersion(const CString& home);
// Whether `folder` (ending with a separator) holds the marker of a JRE.
bool HasJavaLibrary(const CString& folder);
// `path` with `separator` appended when its last character is not one (an empty path becomes one
// separator, as a registered home of no text does).
CString WithTrailingSeparator(const CString& path, char separator);
