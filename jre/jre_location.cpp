// Where the runtime comes from: the explicit "JRE Path", a private runtime, else the installed
// ones.
#include "jre/jre_location.h"

#include <cstring>
#include <string>

#include "base/release_file.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "base/text.h"

namespace {

const char kExplicitJreMissing[] =
    "Java Runtime Environment (JRE) not found. Please specify a valid JRE path in the \"JRE Path\" "
    "INI file entry.";
// The %s receives the text from DescribeRequiredVersion.
const char kDownloadJre[] =
    "Java Runtime Environment (JRE) not found. Please download and install JRE (%s) from: \n"
    "https://www.java.com/download/";
const char kJvmMissing[] =
    "Java Virtual Machine (JVM) not found in JRE directory %s. Please "
    "reinstall JRE.";

// `names` ends with a null pointer. Each name is appended to `folder`, and the search stops at the
// first file that exists.
bool AnyExists(const CString& folder, const char* const* names) {
  for (const char* const* name = names; *name; ++name) {
    if (platform::FileExists((folder + *name).GetString())) return true;
  }
  return false;
}

}  // namespace

// An empty path leaves `last` null and returns the separator alone.
CString WithTrailingSeparator(const CString& path, char separator) {
  // The last character, not the last byte: in a double-byte code page the second byte of a
  // character may equal the separator, and such a folder name still needs one appended.
  const char* begin = path.GetString();
  const char* end = begin + path.GetLength();
  const char* last = nullptr;
  // text::NextChar steps over whole characters, so `last` ends at the start of the final
  // character, never at its trailing byte.
  for (const char* p = begin; p < end; p = text::NextChar(p)) last = p;
  if (last && *last == separator && last + 1 == end) return path;
  return path + CString(&separator, 1);
}

CString FindJvmLibrary(const CString& home) {
  for (const char* const* name = platform::kJvmLibraryNames; *name; ++name) {
    const CString candidate = home + *name;
    if (platform::FileExists(candidate.GetString())) return candidate;
  }
  return CString();
}

// Reads home + "release". When that fails and home ends with the private runtime folder name, it
// reads the release file of the folder above. A missing, unreadable or versionless file gives a
// JreVersion with no components.
JreVersion ReadRuntimeVersion(const CString& home) {
  std::string text;
  if (!platform::ReadFileBytes((home + "release").GetString(), text)) {
    // A JDK 8's runtime folder has no file of its own; the JDK's is one folder up.
    const int length = home.GetLength();
    const char* runtime = platform::kPrivateJreFolder;
    const int runtimeLength = static_cast<int>(std::strlen(runtime));
    // The name must have something before it. A home that is only the runtime folder name has no
    // parent to look in.
    if (length <= runtimeLength || home.Mid(length - runtimeLength) != runtime) return JreVersion();
    if (!platform::ReadFileBytes((home.Left(length - runtimeLength) + "release").GetString(),
                                 text)) {
      return JreVersion();
    }
  }
  const std::string version = ReadReleaseVersion(text);
  if (version.empty()) return JreVersion();
  return ParseVersion(CString(version.data(), static_cast<int>(version.size())), kMinimumFill);
}

bool HasJavaLibrary(const CString& folder) { return AnyExists(folder, platform::kJavaMarkerNames); }

bool CJavaLauncher::GetModuleDirectory(CString& directory) const {
  CString path;
  if (!GetModulePath(path)) return false;
  // The directory keeps its trailing separator. A path without a separator leaves `directory` as
  // it was and still succeeds.
  const int separator = path.ReverseFind(platform::kPathSeparator);
  if (separator >= 0) directory = path.Left(separator + 1);
  return true;
}

// Fails only when the module path cannot be read. Otherwise it probes the module directory, then
// its private runtime subfolder, and reports each probe to the observer. It leaves `home` empty
// when neither has the marker.
bool CJavaLauncher::FindPrivateJre(CString& home) const {
  if (!GetModuleDirectory(home)) return false;
  if (home.IsEmpty()) return true;
  bool found = HasJavaLibrary(home);
  if (observer) observer->PrivateFolderProbed(home, found);
  if (found) return true;
  home += platform::kPrivateJreFolder;
  found = HasJavaLibrary(home);
  if (observer) observer->PrivateFolderProbed(home, found);
  if (found) return true;
  home.Empty();
  return true;
}

bool CJavaLauncher::LocateJre() {
  // An explicit path is final. When it has no JVM library the launch fails without trying the
  // private or registered runtimes.
  if (!jrePath.IsEmpty()) {
    const CString home = WithTrailingSeparator(jrePath, platform::kPathSeparator);
    if (observer) observer->ExplicitPathProbed(home);
    jvmPath = FindJvmLibrary(home);
    if (jvmPath.IsEmpty()) {
      ReportErrorFormat(messageOwner, kExplicitJreMissing, jrePath.GetString());
      return false;
    }
    runtimeVersion = ReadRuntimeVersion(WithTrailingSeparator(jrePath, platform::kPathSeparator));
    if (observer) observer->RuntimeLocated(home, jvmPath);
    return true;
  }

  CString home;
  if (!FindPrivateJre(home)) return false;
  // The registered runtimes are searched only when no private runtime was found. That search fills
  // both home and version.
  if (!home.IsEmpty()) {
    runtimeVersion = ReadRuntimeVersion(home);
  } else {
    FindRegisteredJre(home, &runtimeVersion);
  }

  const CString required = DescribeRequiredVersion();
  if (home.IsEmpty()) {
    ReportErrorFormat(messageOwner, kDownloadJre, required.GetString());
    return false;
  }
  // A private folder was chosen by its marker file alone, so it can still lack a JVM library.
  jvmPath = FindJvmLibrary(home);
  if (jvmPath.IsEmpty()) {
    ReportErrorFormat(messageOwner, kJvmMissing, home.GetString());
    return false;
  }
  if (observer) observer->RuntimeLocated(home, jvmPath);
  return true;
}
