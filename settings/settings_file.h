// The settings file beside the executable: where it is and how values are read from it.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"
#include "platform/platform.h"
#include "settings/jre_version.h"

// Section and key names, exactly as they stand in the settings file.
extern const char kClassPathSection[];
extern const char kClassPathKey[];
extern const char kJreSection[];
extern const char kVmParametersKey[];
extern const char kMainClassKey[];
extern const char kMinimumVersionKey[];
extern const char kMaximumVersionKey[];
extern const char kPreferredVersionsKey[];
extern const char kJrePathKey[];
extern const char kDisplaySection[];
extern const char kSplashScreenKey[];
extern const char kSplashShadowKey[];
extern const char kSplashWaitKey[];
extern const char kShowExceptionsKey[];
extern const char kDiagnosticsSection[];
extern const char kLogFileKey[];

// Every key the launcher's stages read, in their order (the splash's, then the launch settings);
// ends with a null section. Only the diagnostic records use it, to show the keys a launch that
// stopped early did not reach.
struct SettingsKeyName {
  const char* section;
  const char* key;
};
extern const SettingsKeyName kLauncherSettingsKeys[];

// Derives the settings file's path from the executable's path under a system's naming rule and
// path separator; false when no path can be formed.
bool DeriveSettingsPath(const CString& modulePath, platform::SettingsNameRule rule, char separator,
                        CString& settingsPath);

// The version bounds as the settings give them: "any" (exactly) is the widest bound, anything else
// is parsed as a version, the missing components filled with the bound's fill (0 for the minimum,
// 65535 for the maximum); an absent or digitless text is no bound.
JreVersion ParseMinimumVersion(const CString& text);
JreVersion ParseMaximumVersion(const CString& text);

// One value of the settings file, read whole however long it is; empty when absent.
CString ReadIniString(const CString& file, const CString& section, const CString& key);
