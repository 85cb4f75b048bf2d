// The records of one launch, one per stage, built once from what the stages tell their observer,
// and the printers that only format them: plain text (jlaunch-check's report, a launch log) and
// JSON (jlaunch-check --json).
#pragma once

#include <string>
#include <vector>

#include "launcher/launch_observer.h"

struct FileProbe {
  std::string path;
  bool exists = false;
};

// The command line and the executable it started.
struct CommandRecord {
  std::string launcher;  // the executable's full path
  std::string machine;   // its binary's description; empty when not examined
  std::vector<std::string> arguments;
  bool splashSuppressed = false;
};

// One key of the settings file.
struct SettingRecord {
  std::string section;
  std::string key;
  std::string raw;  // empty: absent
  SettingValue value;
  bool read = true;  // false: no stage read it (the launch stopped before it, or skipped it)
};

// The settings stages (the splash's keys, then the launch settings), in the order they read.
struct SettingsRecord {
  std::string file;  // empty: no path can be formed after the executable's
  bool found = false;
  std::vector<SettingRecord> keys;
  bool understood = false;  // the settings stage passed; the fields below are set
  std::vector<std::string> vmOptions;
  std::string requiredVersion;
};

struct PrivateFolderRecord {
  std::string folder;
  bool isRuntime = false;
  std::vector<FileProbe> markers;
};

// One installed runtime as the choice saw it.
struct RuntimeRecord {
  int source = 0;          // the listing's source, in the order they are consulted
  int listed = 0;          // position in that source's listing
  std::string place;       // where it was found: registry key and view, or JVM folder
  std::string name;        // the name it is listed under
  std::string version;     // the name as a version, four components
  std::string home;        // with a separator; empty when none could be read
  std::string jvmLibrary;  // empty when the home holds none
  bool inRange = false;
  bool consulted = true;  // false: listed for reference, the launcher stopped before its source
  bool chosen = false;
};

// The runtime decision, step by step, and its end.
struct DecisionRecord {
  bool explicitPath = false;  // "JRE Path" was set; its home and probes follow
  std::string explicitHome;
  std::vector<FileProbe> explicitProbes;
  std::vector<PrivateFolderRecord> privateFolders;
  std::vector<RuntimeRecord> runtimes;
  int chosenSource = -1;     // -1: no installed runtime was chosen
  std::string choiceReason;  // why the chosen installed runtime was chosen
  std::string jreHome;       // empty: the decision gave no runtime
  std::string jvmLibrary;

  bool PrivateRuntimeFound() const;
};

// The JVM library against the executable, as far as its headers tell.
struct LibraryRecord {
  std::string machine;   // the library's binary's description; empty when not examined
  int match = -1;        // 1 the machines match, 0 they do not, -1 either is no ELF or PE file
  std::string mismatch;  // the plain sentence on a mismatch
  std::vector<std::string> missingImports;
};

struct OutcomeRecord {
  enum class Kind { kUnknown, kReachesVm, kMessage, kSilentStop };
  Kind kind = Kind::kUnknown;
  std::string message;  // kMessage: word for word
};

struct LaunchRecord {
  CommandRecord command;
  SettingsRecord settings;
  DecisionRecord decision;
  LibraryRecord library;
  OutcomeRecord outcome;
};

// The observer that builds the records. It only records; what the stages do not report (the
// command line, the library's headers, the outcome) its owner writes into `record` directly.
class CLaunchRecorder : public CLaunchObserver {
 public:
  void SettingsFileNamed(const CString& path) override;
  void SettingRead(const char* section, const char* key, const CString& raw,
                   const SettingValue& value) override;
  void SettingsUnderstood(const CStringArray& vmOptions, const CString& requiredVersion) override;
  void ExplicitPathProbed(const CString& home) override;
  void PrivateFolderProbed(const CString& folder, bool isRuntime) override;
  void RuntimeListed(const platform::RegisteredRuntimeList& list, int source, int listed,
                     const JreVersion& version, bool inRange, const CString& home,
                     const CString& jvmLibrary) override;
  void RuntimeChosen(int source, int listed, const CStringArray& preferredVersions, int preference,
                     int candidates) override;
  void RuntimeLocated(const CString& home, const CString& jvmLibrary) override;

  // Adds, as not read, each key of `kLauncherSettingsKeys` that no stage reported, with its raw
  // value from `file`: the whole file's picture when the launch stopped early.
  void AddUnreadSettings();

  LaunchRecord record;
  // Whether runtimes listed from now on were consulted by the launcher (false: for reference).
  bool consulting = true;
};

// The records as the text report: one block per stage, each printed when its stage ran.
std::string FormatLaunchText(const LaunchRecord& record);
// The records as one JSON object (UTF-8; see JsonQuote).
std::string FormatLaunchJson(const LaunchRecord& record);
// `text` as a JSON string: bytes that form UTF-8 by RFC 3629 pass; every other byte is taken as
// Latin-1 (so the reader sees the byte's value), and control characters are escaped.
std::string JsonQuote(const std::string& text);
