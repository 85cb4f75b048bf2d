// What the launch stages tell a watcher about what they read, probed and decided; the launcher
// sets no watcher, so each report costs it one pointer test (`if (observer) observer->...`), and
// the values a report needs are built inside that test.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"
#include "settings/jre_version.h"

namespace platform {
class RegisteredRuntimeList;
}

// What a settings value became in the launcher: nothing (absent, or it sets nothing), a text, a
// list of texts, a flag, or a number in a unit. The printers format each kind alike for every key.
struct SettingValue {
  enum class Kind { kNone, kText, kList, kFlag, kNumber };
  Kind kind = Kind::kNone;
  CString text;  // kText: the text; kNumber: the unit ("ms"), may be empty
  CStringArray list;
  bool flag = false;
  long long number = 0;

  // Out of line, with the builders, so that each report site costs a call, not inlined string
  // and list handling.
  SettingValue();
  SettingValue(const SettingValue& other);
  SettingValue& operator=(const SettingValue& other);
  ~SettingValue();
  // Built only inside the stages' observer test; defined out of line (launcher/launch_observer.cpp)
  // so that the launcher carries one call per report, not the building.
  static SettingValue None() { return SettingValue(); }
  // An empty text is no value.
  static SettingValue Text(const CString& text);
  // Items `from` to the end of `items`.
  static SettingValue List(const CStringArray& items, int from = 0);
  static SettingValue Flag(bool flag);
  static SettingValue Number(long long number, const char* unit);
};

// Called on the launching thread only, in the order of the stages; an observer needs no lock.
class CLaunchObserver {
 public:
  // ---- Settings ----
  // The settings file the stages read (reported by each stage that opens it; the same path).
  virtual void SettingsFileNamed(const CString& path) { (void)path; }
  // One key read by a stage, in the order the launcher reads them: its section and key as they
  // stand in the file, the raw value (empty when absent) and what the launcher made of it. Every
  // key of every stage is reported through this one call, so the printers need nothing per key.
  virtual void SettingRead(const char* section, const char* key, const CString& raw,
                           const SettingValue& value) {
    (void)section;
    (void)key;
    (void)raw;
    (void)value;
  }
  // The settings stage passed: every VM option in order, and the accepted range in the words of
  // the messages.
  virtual void SettingsUnderstood(const CStringArray& vmOptions, const CString& requiredVersion) {
    (void)vmOptions;
    (void)requiredVersion;
  }

  // ---- Runtime decision ----
  // "JRE Path" is set: the home (with a separator) whose JVM library names are probed.
  virtual void ExplicitPathProbed(const CString& home) { (void)home; }
  // A private-runtime folder probed for the runtime's marker.
  virtual void PrivateFolderProbed(const CString& folder, bool isRuntime) {
    (void)folder;
    (void)isRuntime;
  }
  // An installed runtime listed (position `listed` of `list`, the source numbered `source`) with
  // its verdicts: every one is reported, in range or not. `home` ends with a separator and is
  // empty when none could be read; `jvmLibrary` is empty when the home holds none.
  virtual void RuntimeListed(const platform::RegisteredRuntimeList& list, int source, int listed,
                             const JreVersion& version, bool inRange, const CString& home,
                             const CString& jvmLibrary) {
    (void)list;
    (void)source;
    (void)listed;
    (void)version;
    (void)inRange;
    (void)home;
    (void)jvmLibrary;
  }
  // The runtime chosen from `source`: its listing position and the index in `preferredVersions`
  // of the preferred version it matched (-1 when it was taken as the highest); `candidates`
  // usable ones were in range.
  virtual void RuntimeChosen(int source, int listed, const CStringArray& preferredVersions,
                             int preference, int candidates) {
    (void)source;
    (void)listed;
    (void)preferredVersions;
    (void)preference;
    (void)candidates;
  }
  // The runtime decision ended with a home (with a separator) and the JVM library in it.
  virtual void RuntimeLocated(const CString& home, const CString& jvmLibrary) {
    (void)home;
    (void)jvmLibrary;
  }

 protected:
  ~CLaunchObserver() = default;
};
