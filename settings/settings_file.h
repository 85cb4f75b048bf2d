// The settings file beside the executable: where it is and how values are read from it.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"
#include "platform/platform.h"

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

// Derives the settings file's path from the executable's path; false when no path can be formed.
bool DeriveSettingsPath(const CString& modulePath, platform::SettingsNameRule rule,
                        CString& settingsPath);

// One value of the settings file, read whole however long it is; empty when absent.
CString ReadIniString(const CString& file, const CString& section, const CString& key);

// Splits `text` at every occurrence of `separator`; pieces are neither trimmed nor filtered, and an
// empty text gives one empty piece.
void SplitString(CStringArray& pieces, const CString& text, const CString& separator);
