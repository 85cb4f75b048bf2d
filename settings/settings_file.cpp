// The settings file: its path beside the executable, reading one value, and every key of a launch.
#include "settings/settings_file.h"

#include <vector>

#include "launcher/arguments.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/settings_extensions.h"
#include "base/text.h"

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
const char kSplashWaitKey[] = "Splash Screen Wait";

const SettingsKeyName kLauncherSettingsKeys[] = {
    {kApplicationSection, kSingleInstanceKey},
    {kApplicationSection, kInstanceHandlerKey},
    {kApplicationSection, kAppUserModelIdKey},
    {kApplicationSection, kRestartExitCodeKey},
    {kApplicationSection, kWorkingDirectoryKey},
    {kDisplaySection, kSplashScreenKey},
    {kDisplaySection, kSplashShadowKey},
    {kDisplaySection, kSplashWaitKey},
    {kClassPathSection, kClassPathKey},
    {kJreSection, kVmParametersKey},
    {kJreSection, kMainClassKey},
    {kJreSection, kMinimumVersionKey},
    {kJreSection, kMaximumVersionKey},
    {kJreSection, kPreferredVersionsKey},
    {kJreSection, kJrePathKey},
    {kDisplaySection, kShowExceptionsKey},
    {kDiagnosticsSection, kLogFileKey},
    {nullptr, nullptr},
};

namespace {

const char kAnyKeyword[] = "any";

JreVersion ParseBound(const CString& text, int32_t anyComponent, int32_t fill) {
  if (text::TextEquals(text.GetString(), kAnyKeyword)) {
    JreVersion bound;
    for (int32_t& component : bound.components) component = anyComponent;
    bound.componentCount = 4;
    return bound;
  }
  return ParseVersion(text, fill);
}

}  // namespace

JreVersion ParseMinimumVersion(const CString& text) { return ParseBound(text, 0, kMinimumFill); }

JreVersion ParseMaximumVersion(const CString& text) {
  return ParseBound(text, kMaximumFill, kMaximumFill);
}

bool DeriveSettingsPath(const CString& modulePath, platform::SettingsNameRule rule, char separator,
                        CString& settingsPath) {
  const int dot = modulePath.ReverseFind('.');
  if (rule == platform::SettingsNameRule::kLastDotOfFileName) {
    const int nameStart = modulePath.ReverseFind(separator) + 1;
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
  if (!modulePath_.IsEmpty()) {
    path = modulePath_;
    return true;
  }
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
  return DeriveSettingsPath(modulePath, platform::kSettingsNameRule, platform::kPathSeparator,
                            path);
}

CString ReadIniString(const CString& file, const CString& section, const CString& key) {
  std::vector<char> buffer(256);
  for (;;) {
    const unsigned long size = static_cast<unsigned long>(buffer.size());
    const unsigned long length = platform::ReadProfileString(file.GetString(), section.GetString(),
                                                             key.GetString(), buffer.data(), size);
    // A value that fills the buffer may have been cut: read it again into a larger one. In a
    // multi-byte code page (UTF-8 in the UTF-8 executables) a cut may stop up to three bytes
    // short rather than split a character, so a value that close to the end is read again too.
    if (length + 3 >= size - 1) {
      buffer.assign(buffer.size() * 2, '\0');
      continue;
    }
    return CString(buffer.data());
  }
}

bool CJavaLauncher::ExpandAppDirIn(CString& value) const {
  if (!UsesAppDir(value)) return true;
  CString directory;
  if (!GetModuleDirectory(directory)) return false;
  // The folder without its trailing separator, so that "$APPDIR\lib" reads naturally.
  if (!directory.IsEmpty()) directory = directory.Left(directory.GetLength() - 1);
  value = ExpandAppDir(value, directory);
  return true;
}

bool CJavaLauncher::ExpandSettingValue(const char* key, CString& value) const {
  (void)key;
  return ExpandAppDirIn(value);
}

bool CJavaLauncher::CompleteVmOptions() { return true; }

bool CJavaLauncher::OpenSettings(CString& file) const {
  if (!GetSettingsFilePath(file)) return false;
  if (observer) observer->SettingsFileNamed(file);
  return true;
}

bool CJavaLauncher::ReadSettings() {
  CString file;
  if (!OpenSettings(file)) return false;

  const CString rawClassPath = ReadIniString(file, kClassPathSection, kClassPathKey);
  if (rawClassPath.IsEmpty()) {
    if (observer) observer->SettingRead(kClassPathSection, kClassPathKey, rawClassPath, {});
    ReportError(messageOwner, "Java Class Path was not specified in INI file.");
    return false;
  }
  CString classPath = rawClassPath;
  if (!ExpandAppDirIn(classPath)) return false;
  classPath = ExpandClassPathWildcards(classPath, platform::kPathListSeparator,
                                       platform::kPathSeparator, platform::ListFolderFiles);
  if (observer) {
    observer->SettingRead(kClassPathSection, kClassPathKey, rawClassPath,
                          SettingValue::Text(classPath));
  }
  vmOptions.Add(CString("-Djava.class.path=") + classPath);
  const CString parameters = ReadIniString(file, kJreSection, kVmParametersKey);
  const int firstParameter = vmOptions.GetSize();
  TokenizeArguments(parameters, vmOptions);
  // Word by word once split, so that a folder with blanks in its name stays inside its option.
  if (UsesAppDir(parameters)) {
    for (int i = firstParameter; i < vmOptions.GetSize(); ++i) {
      if (!ExpandAppDirIn(vmOptions[i])) return false;
    }
  }
  // The class path option before them is never one of the rewritten names.
  RewriteModuleOptions(vmOptions);
  if (observer) {
    observer->SettingRead(kJreSection, kVmParametersKey, parameters,
                          SettingValue::List(vmOptions, firstParameter));
  }

  const CString rawMainClass = ReadIniString(file, kJreSection, kMainClassKey);
  if (rawMainClass.IsEmpty()) {
    if (observer) observer->SettingRead(kJreSection, kMainClassKey, rawMainClass, {});
    ReportError(messageOwner, "Main class was not specified in INI file.");
    return false;
  }
  // As the java command gives it: the class as the user wrote it, before it takes the slash form.
  if (!SetsSunJavaCommand(vmOptions)) vmOptions.Add(SunJavaCommandOption(rawMainClass, arguments));
  mainClass = rawMainClass;
  mainClass.Replace('.', '/');
  if (observer) {
    observer->SettingRead(kJreSection, kMainClassKey, rawMainClass, SettingValue::Text(mainClass));
  }

  const CString minimum = ReadIniString(file, kJreSection, kMinimumVersionKey);
  minVersion = ParseMinimumVersion(minimum);
  if (observer) {
    observer->SettingRead(kJreSection, kMinimumVersionKey, minimum,
                          SettingValue::Text(FormatFullVersion(minVersion)));
  }
  const CString maximum = ReadIniString(file, kJreSection, kMaximumVersionKey);
  maxVersion = ParseMaximumVersion(maximum);
  if (observer) {
    observer->SettingRead(kJreSection, kMaximumVersionKey, maximum,
                          maxVersion.componentCount
                              ? SettingValue::Text(FormatFullVersion(maxVersion))
                              : SettingValue::None());
  }
  const CString preferred = ReadIniString(file, kJreSection, kPreferredVersionsKey);
  SplitString(preferredVersions, preferred, ";");
  if (observer) {
    observer->SettingRead(kJreSection, kPreferredVersionsKey, preferred,
                          SettingValue::List(preferredVersions));
  }
  const CString rawJrePath = ReadIniString(file, kJreSection, kJrePathKey);
  jrePath = rawJrePath;
  if (!ExpandAppDirIn(jrePath)) return false;
  if (observer) {
    observer->SettingRead(kJreSection, kJrePathKey, rawJrePath, SettingValue::Text(jrePath));
  }
  if (!ReadDiagnosticsSettings(file)) return false;
  if (observer) observer->SettingsUnderstood(vmOptions, DescribeRequiredVersion());
  return true;
}
