// The settings file: its path beside the executable, reading one value, and every key of a launch.
#include "settings/settings_file.h"

#include <vector>

#include "launcher/arguments.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/setting_tokens.h"
#include "settings/settings_extensions.h"
#include "settings/user_options.h"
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
const char kMainArgumentsKey[] = "Main Arguments";
const char kDisplaySection[] = "Display";
const char kSplashScreenKey[] = "Splash Screen";
const char kSplashShadowKey[] = "Splash Screen Shadow";
const char kSplashWaitKey[] = "Splash Screen Wait";
const char kStartupCacheKey[] = "Start-up Cache";

// The pair of null pointers at the end is where readers of this table stop, so a new key goes
// before it, at the place its stage reads it.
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
    {kJreSection, kMainArgumentsKey},
    {kJreSection, kMaximumHeapPercentKey},
    {kJreSection, kUserOptionsFileKey},
    {kDisplaySection, kShowExceptionsKey},
    {kDiagnosticsSection, kLogFileKey},
    {kJreSection, kStartupCacheKey},
    {nullptr, nullptr},
};

namespace {

const char kAnyKeyword[] = "any";

// "any" gives four components all set to `anyComponent`, so the bound has a nonzero count. A
// maximum of "any" is therefore a bound, 65535.65535.65535.65535, while an absent maximum has a
// count of 0 and is shown as none.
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

// Two examples. Under kLastDotOfFileName, "/opt/app.d/run" has its last dot at 8, before the name
// starting at 11, so the result is "/opt/app.d/run.ini"; a dot before the name can never stop this
// rule. Under the other rule the same path cuts at that dot and gives "/opt/app.ini", and a path
// with no dot at all gives false.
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

// A path already held in modulePath_ is used as it stands; only without one is the executable's
// path asked for, and its failure is reported with the system's code.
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

// The buffer starts at 256 bytes and doubles each time a read comes near its end. At 256 bytes a
// value of 252 bytes or more (252 + 3 >= 255) is read again at 512, so only a shorter value
// returns from the first read.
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

namespace {

// What the tokens of the launcher's settings name: its own folder, the user's folders and the
// environment, each asked for only when a value uses it.
class LaunchTokens : public TokenLookup {
 public:
  explicit LaunchTokens(const CJavaLauncher& launcher) : launcher_(launcher) {}

  // Only the launcher's folder can fail with its own report. The user folders are looked up with
  // the enum value less one, so kUserConfig (1) is kConfig at index 0, and kUserFolders must keep
  // SettingFolder's order.
  bool Folder(SettingFolder folder, CString& path) const override {
    if (folder == SettingFolder::kAppDir) {
      // Its failure is reported where it is found, with the system's code.
      reported_ = !launcher_.GetModuleDirectory(path);
      return !reported_;
    }
    return platform::GetUserFolder(kUserFolders[static_cast<int>(folder) - 1], path);
  }
  bool Environment(const CString& name, CString& value) const override {
    return platform::ReadEnvironmentVariable(name.GetString(), value);
  }
  bool Reported() const { return reported_; }

 private:
  // Indexed by SettingFolder, less the launcher's folder.
  static constexpr platform::UserFolder kUserFolders[] = {
      platform::UserFolder::kConfig, platform::UserFolder::kData, platform::UserFolder::kCache,
      platform::UserFolder::kHome};
  const CJavaLauncher& launcher_;
  // Mutable because Folder is const. It tells ExpandSettingValue that a failure was already
  // reported, so the same failure is not reported a second time.
  mutable bool reported_ = false;
};

}  // namespace

// A value with no tokens returns true unchanged, without building a lookup. On failure the message
// depends on the failed token: one starting with "${", such as "${env:NAME}", is reported as an
// unset variable, and any other, such as "$USERDATA", as a folder that cannot be found.
bool CJavaLauncher::ExpandSettingValue(const char* key, CString& value) const {
  if (!UsesSettingTokens(value)) return true;
  LaunchTokens tokens(*this);
  CString failedToken;
  if (ExpandSettingTokens(value, tokens, platform::kPathSeparator, value, failedToken)) {
    return true;
  }
  if (!tokens.Reported()) {
    const bool variable =
        failedToken[0] == '$' && failedToken.GetLength() > 1 && failedToken[1] == '{';
    ReportError(messageOwner,
                CString("The setting \"") + key + "\" uses " + failedToken +
                    (variable ? ", but that environment variable is not set.\n"
                              : ", but that folder cannot be found for this user.\n"));
  }
  return false;
}

// Needs runtimeVersion, because AddVersionedVmParameters reads it to choose which "Virtual Machine
// Parameters N+" keys to probe. A false from any helper stops before the later ones.
bool CJavaLauncher::CompleteVmOptions() {
  CString file;
  if (!GetSettingsFilePath(file)) return false;
  if (!AddHeapShareOption(file) || !AddVersionedVmParameters(file) || !AddUserOptions(file)) {
    return false;
  }
  // The start-up cache last: its digest covers the options added before it.
  if (!AddStartupCacheOptions()) return false;
  if (observer) observer->SettingsUnderstood(vmOptions, DescribeRequiredVersion());
  return true;
}

bool CJavaLauncher::OpenSettings(CString& file) const {
  if (!GetSettingsFilePath(file)) return false;
  if (observer) observer->SettingsFileNamed(file);
  return true;
}

// Reads the launch settings in a fixed order: class path, VM parameters, main class, its
// arguments, version bounds, preferred versions, JRE path, then diagnostics. Only an empty class
// path or main class stops the launch by itself; any other failure comes from token expansion or
// the helpers it calls.
bool CJavaLauncher::ReadSettings() {
  CString file;
  if (!OpenSettings(file)) return false;

  const CString rawClassPath = ReadIniString(file, kClassPathSection, kClassPathKey);
  // Only the text as written is checked here; the value after expansion is not checked again.
  if (rawClassPath.IsEmpty()) {
    if (observer) observer->SettingRead(kClassPathSection, kClassPathKey, rawClassPath, {});
    ReportError(messageOwner, "Java Class Path was not specified in INI file.");
    return false;
  }
  CString classPath = rawClassPath;
  if (!ExpandSettingValue(kClassPathKey, classPath)) return false;
  classPath = ExpandClassPathWildcards(classPath, platform::kPathListSeparator,
                                       platform::kPathSeparator, platform::ListFolderFiles);
  if (observer) {
    observer->SettingRead(kClassPathSection, kClassPathKey, rawClassPath,
                          SettingValue::Text(classPath));
  }
  // AddHeapShareOption later inserts its -Xmx at index 1, which it takes to be right after this
  // option.
  vmOptions.Add(CString("-Djava.class.path=") + classPath);
  const CString parameters = ReadIniString(file, kJreSection, kVmParametersKey);
  // Marks where the parameters start in vmOptions, so that expansion and the observer's list cover
  // only them.
  const int firstParameter = vmOptions.GetSize();
  TokenizeArguments(parameters, vmOptions);
  // Word by word once split, so that a folder with blanks in its name stays inside its option.
  for (int i = firstParameter; i < vmOptions.GetSize(); ++i) {
    if (!ExpandSettingValue(kVmParametersKey, vmOptions[i])) return false;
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
  if (!ReadMainArguments(file)) return false;
  // As the java command gives it: the class as the user wrote it, before it takes the slash form.
  if (!SetsSunJavaCommand(vmOptions)) vmOptions.Add(SunJavaCommandOption(rawMainClass, arguments));
  mainClass = rawMainClass;
  // The observer gets the slash form, for example "app.gui.Main" becomes "app/gui/Main";
  // sun.java.command above has already taken the dotted form.
  mainClass.Replace('.', '/');
  if (observer) {
    observer->SettingRead(kJreSection, kMainClassKey, rawMainClass, SettingValue::Text(mainClass));
  }

  const CString minimum = ReadIniString(file, kJreSection, kMinimumVersionKey);
  // An empty value is no bound, as ParseMinimumVersion gives for a text with no digits.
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
  // "17;21" becomes two entries, kept in the order they are written.
  SplitString(preferredVersions, preferred, ";");
  if (observer) {
    observer->SettingRead(kJreSection, kPreferredVersionsKey, preferred,
                          SettingValue::List(preferredVersions));
  }
  const CString rawJrePath = ReadIniString(file, kJreSection, kJrePathKey);
  jrePath = rawJrePath;
  if (!ExpandSettingValue(kJrePathKey, jrePath)) return false;
  if (observer) {
    observer->SettingRead(kJreSection, kJrePathKey, rawJrePath, SettingValue::Text(jrePath));
  }
  if (!ReadDiagnosticsSettings(file)) return false;
  // Shows the options as read from the settings file; CompleteVmOptions reports again once the
  // heap, versioned and user options are added.
  if (observer) observer->SettingsUnderstood(vmOptions, DescribeRequiredVersion());
  return true;
}
