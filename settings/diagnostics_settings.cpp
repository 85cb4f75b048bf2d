// The keys that decide how a failure is shown and recorded: [Display] Show Exceptions and
// [Diagnostics] Log File.
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/settings_file.h"

const char kShowExceptionsKey[] = "Show Exceptions";
const char kDiagnosticsSection[] = "Diagnostics";
const char kLogFileKey[] = "Log File";

namespace {

// "false" in any letter case.
bool IsFalseValue(const CString& value) {
  static const char kFalse[] = "false";
  if (value.GetLength() != static_cast<int>(sizeof kFalse) - 1) return false;
  for (int i = 0; i < value.GetLength(); ++i) {
    char c = value[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kFalse[i]) return false;
  }
  return true;
}

}  // namespace

bool CJavaLauncher::ReadDiagnosticsSettings(const CString& file) {
  // Only "false" turns the box off: an application that reports its own errors says so.
  const CString showValue = ReadIniString(file, kDisplaySection, kShowExceptionsKey);
  showExceptions = !IsFalseValue(showValue);
  if (!observer) return true;
  // The launch log itself is opened before the stages run (launcher/launch_log.cpp); the key is
  // read again here only for the report.
  observer->SettingRead(kDisplaySection, kShowExceptionsKey, showValue,
                        SettingValue::Flag(showExceptions));
  const CString rawLogFile = ReadIniString(file, kDiagnosticsSection, kLogFileKey);
  CString logFile = rawLogFile;
  if (!logFile.IsEmpty() && !ExpandSettingValue(kLogFileKey, logFile)) logFile.Empty();
  observer->SettingRead(kDiagnosticsSection, kLogFileKey, rawLogFile, SettingValue::Text(logFile));
  return true;
}
