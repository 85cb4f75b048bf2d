#include "settings/settings_file.h"

#include <vector>

#include "launcher/arguments.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"

const char kClassPathSection[] = "Class Path";
const char kClassPathKey[] = "Class Path";
const char kJreSection[] = "Java Runtime Environment";
const char kVmParametersKey[] = "Virtual Machine Parameters";
const char kMainClassKey[] = "Main Class";
const char kMinimumVersionKey[] = "Minimum Version";
const char kMaximumVersionKey[] = "Maximum Version";
const char kPreferredVersionsKey[] = "Preferred versions";
const char kJrePathKey[] = "JRE Path";
const char kDisplaySection[] = "Display";
const char kSplashScreenKey[] = "Splash Screen";
const char kSplashShadowKey[] = "Splash Screen Shadow";

namespace {

const char kAnyKeyword[] = "any";

JreVersion ParseBound(const CString& text, int32_t anyComponent, int32_t fill) {
  if (platform::TextEquals(text.GetString(), kAnyKeyword)) {
    JreVersion bound;
    for (int32_t& component : bound.components) component = anyComponent;
    bound.componentCount = 4;
    return bound;
  }
  return ParseVersion(text, fill);
}

}  // namespace

bool DeriveSettingsPath(const CString& modulePath, platform::SettingsNameRule rule,
                        CString& settingsPath) {
  const int dot = modulePath.ReverseFind('.');
  if (rule == platform::SettingsNameRule::kLastDotOfFileName) {
    const int nameStart = modulePath.ReverseFind(platform::kPathSeparator) + 1;
    if (dot < nameStart) {
      settingsPath = modulePath + ".ini";
      return true;
    }
  }
  if (dot < 0) return false;
  settingsPath = modulePath.Left(dot + 1) + "ini";
  return true;
}

bool CJavaLauncher::GetModulePath(CString& path) const {
  long error = 0;
  if (!platform::GetExecutablePath(path, error)) {
    ReportErrorFormat(messageOwner, kWindowsExceptionFormat, "failed to get the module path",
                      static_cast<int>(error));
    return false;
  }
  return true;
}

bool CJavaLauncher::GetSettingsFilePath(CString& path) const {
  CString modulePath;
  if (!GetModulePath(modulePath)) return false;
  return DeriveSettingsPath(modulePath, platform::kSettingsNameRule, path);
}

CString ReadIniString(const CString& file, const CString& section, const CString& key) {
  std::vector<char> buffer(256);
  for (;;) {
    const unsigned long size = static_cast<unsigned long>(buffer.size());
    const unsigned long length = platform::ReadProfileString(file.GetString(), section.GetString(),
                                                             key.GetString(), buffer.data(), size);
    // A value that fills the buffer may have been cut: read it again into a larger one.
    if (length == size - 1) {
      buffer.assign(buffer.size() * 2, '\0');
      continue;
    }
    return CString(buffer.data());
  }
}

void SplitString(CStringArray& pieces, const CString& text, const CString& separator) {
  pieces.RemoveAll();
  int start = 0;
  if (!separator.IsEmpty()) {
    for (int found = text.Find(separator, start); found >= 0; found = text.Find(separator, start)) {
      pieces.Add(text.Mid(start, found - start));
      start = found + separator.GetLength();
    }
  }
  pieces.Add(text.Mid(start));
}

bool CJavaLauncher::ReadSettings() {
  CString file;
  if (!GetSettingsFilePath(file)) return false;

  const CString classPath = ReadIniString(file, kClassPathSection, kClassPathKey);
  if (classPath.IsEmpty()) {
    ReportError(messageOwner, "Java Class Path was not specified in INI file.");
    return false;
  }
  vmOptions.Add(CString("-Djava.class.path=") + classPath);
  TokenizeArguments(ReadIniString(file, kJreSection, kVmParametersKey), vmOptions);

  mainClass = ReadIniString(file, kJreSection, kMainClassKey);
  if (mainClass.IsEmpty()) {
    ReportError(messageOwner, "Main class was not specified in INI file.");
    return false;
  }
  mainClass.Replace('.', '/');

  minVersion = ParseBound(ReadIniString(file, kJreSection, kMinimumVersionKey), 0, kMinimumFill);
  maxVersion =
      ParseBound(ReadIniString(file, kJreSection, kMaximumVersionKey), kMaximumFill, kMaximumFill);
  SplitString(preferredVersions, ReadIniString(file, kJreSection, kPreferredVersionsKey), ";");
  jrePath = ReadIniString(file, kJreSection, kJrePathKey);
  return true;
}
