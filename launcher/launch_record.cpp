// The launch records built from the stages' reports, and their text and JSON printers.
#include "launcher/launch_record.h"

#include "base/utf8.h"
#include "platform/platform.h"
#include "settings/settings_file.h"

namespace {

// Copies exactly GetLength characters, so the std::string keeps everything in the CString,
// including anything past an embedded null character.
std::string Str(const CString& text) { return std::string(text.GetString(), text.GetLength()); }

// `names` is a list that ends with a null pointer. Each name is joined straight onto `folder`, so
// the folder must already end with a separator (the observer reports homes that way). For example,
// "C:\jre\" and a name "bin\x" give the probe "C:\jre\bin\x". Existence is checked now, when the
// stage reports, so the record shows the disk as the launcher saw it.
std::vector<FileProbe> Probe(const CString& folder, const char* const* names) {
  std::vector<FileProbe> probes;
  for (const char* const* name = names; *name; ++name) {
    const CString path = folder + *name;
    probes.push_back({Str(path), platform::FileExists(path.GetString())});
  }
  return probes;
}

}  // namespace

// True as soon as one probed folder held the runtime's marker. False when no folder was probed at
// all.
bool DecisionRecord::PrivateRuntimeFound() const {
  for (const PrivateFolderRecord& folder : privateFolders) {
    if (folder.isRuntime) return true;
  }
  return false;
}

// ---- The recorder ------------------------------------------------------------------------------

void CLaunchRecorder::SettingsFileNamed(const CString& path) {
  // The `found` flag is taken when the stage names the file, not when the record is printed.
  record.settings.file = Str(path);
  record.settings.found = platform::FileExists(path.GetString());
}

void CLaunchRecorder::SettingRead(const char* section, const char* key, const CString& raw,
                                  const SettingValue& value) {
  // Every reported key is stored as read (the final `true`), in the order the stages report them;
  // the printers keep that order. A key reported twice is stored twice.
  record.settings.keys.push_back({section, key, Str(raw), value, true});
}

// Clearing first makes a repeated report replace the options rather than add to them.
void CLaunchRecorder::SettingsUnderstood(const CStringArray& vmOptions,
                                         const CString& requiredVersion) {
  record.settings.understood = true;
  record.settings.vmOptions.clear();
  for (int i = 0; i < vmOptions.GetSize(); ++i)
    record.settings.vmOptions.push_back(Str(vmOptions[i]));
  record.settings.requiredVersion = Str(requiredVersion);
}

void CLaunchRecorder::ExplicitPathProbed(const CString& home) {
  record.decision.explicitPath = true;
  record.decision.explicitHome = Str(home);
  // One probe per JVM library name, in the order of `platform::kJvmLibraryNames`, under the
  // explicit home.
  record.decision.explicitProbes = Probe(home, platform::kJvmLibraryNames);
}

void CLaunchRecorder::PrivateFolderProbed(const CString& folder, bool isRuntime) {
  // Each report adds one folder entry with its marker probes, so folders print in the order the
  // stage probed them.
  record.decision.privateFolders.push_back(
      {Str(folder), isRuntime, Probe(folder, platform::kJavaMarkerNames)});
}

void CLaunchRecorder::RuntimeListed(const platform::RegisteredRuntimeList& list, int source,
                                    int listed, const JreVersion& version, bool inRange,
                                    const CString& home, const CString& jvmLibrary) {
  RuntimeRecord runtime;
  runtime.source = source;
  runtime.listed = listed;
  // `listed` is both the position passed to DescribePlace and the index into the list's Names().
  runtime.place = Str(list.DescribePlace(listed));
  runtime.name = Str(list.Names()[listed]);
  runtime.version = Str(FormatFullVersion(version));
  runtime.home = Str(home);
  runtime.jvmLibrary = Str(jvmLibrary);
  runtime.inRange = inRange;
  // Copies whatever the recorder's `consulting` flag holds at the moment of listing. Runtimes
  // listed while it is false print as not consulted.
  runtime.consulted = consulting;
  record.decision.runtimes.push_back(runtime);
}

void CLaunchRecorder::RuntimeChosen(int source, int listed, const CStringArray& preferredVersions,
                                    int preference, int candidates) {
  DecisionRecord& decision = record.decision;
  // The chosen runtime is found by matching both its source and its listing position. When nothing
  // matches, no entry is flagged, but `chosenSource` is still set.
  for (RuntimeRecord& runtime : decision.runtimes) {
    if (runtime.source == source && runtime.listed == listed) runtime.chosen = true;
  }
  decision.chosenSource = source;
  std::string& reason = decision.choiceReason;
  // Example: source 1, preference -1, 3 candidates and preferredVersions {""} give "no earlier
  // source has a usable runtime in range; the highest usable runtime in range".
  reason = source > 0 ? "no earlier source has a usable runtime in range; " : "";
  // An empty list and a list holding one empty entry both count as "no preference". The reason
  // then does not claim that a preference failed to match.
  const bool nonePreferred = preferredVersions.GetSize() == 0 ||
                             (preferredVersions.GetSize() == 1 && preferredVersions[0].IsEmpty());
  // `preference` is used as an index into `preferredVersions`, so any value of 0 or more must lie
  // inside it.
  if (preference >= 0) {
    reason += "the first preferred version that a runtime in range matches is \"" +
              Str(preferredVersions[preference]) + "\", and this is the highest of those";
  } else if (candidates == 1) {
    reason += "the only usable runtime in range";
  } else {
    reason += nonePreferred ? "the highest usable runtime in range"
                            : "no preferred version matches: the highest usable runtime in range";
  }
}

void CLaunchRecorder::RuntimeLocated(const CString& home, const CString& jvmLibrary) {
  record.decision.jreHome = Str(home);
  record.decision.jvmLibrary = Str(jvmLibrary);
}

void CLaunchRecorder::AddUnreadSettings() {
  // Without a named settings file there is nothing to read, and no unread keys are added.
  if (record.settings.file.empty()) return;
  const CString file = record.settings.file.c_str();
  // `kLauncherSettingsKeys` ends at the entry whose section is null. Keys the stages already
  // reported are skipped. Every other key is read straight from the file and stored with no value
  // and `read` false. If this ran before the stages reported, their keys would appear twice.
  for (const SettingsKeyName* name = kLauncherSettingsKeys; name->section; ++name) {
    bool reported = false;
    for (const SettingRecord& key : record.settings.keys) {
      reported = reported || (key.section == name->section && key.key == name->key);
    }
    if (reported) continue;
    record.settings.keys.push_back(
        {name->section, name->key, Str(ReadIniString(file, name->section, name->key)), {}, false});
  }
}

// ---- Text --------------------------------------------------------------------------------------

namespace {

// Adds quotes only, with no escaping. It is used by the text report alone; JSON goes through
// JsonQuote.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string QuotedList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Quoted(items[i]);
  return out + "]";
}

std::vector<std::string> Items(const CStringArray& array) {
  std::vector<std::string> items;
  for (int i = 0; i < array.GetSize(); ++i) items.push_back(Str(array[i]));
  return items;
}

// What a value became, as the text report words it; empty for no value.
std::string ValueText(const SettingValue& value) {
  // Examples: Number(500, "ms") prints "500 ms", Number(3, "") prints "3", and a flag prints true
  // or false. kNone gives an empty string, which AppendSettings takes as "print no arrow line".
  switch (value.kind) {
    case SettingValue::Kind::kNone:
      return "";
    case SettingValue::Kind::kText:
      return Quoted(Str(value.text));
    case SettingValue::Kind::kList:
      return QuotedList(Items(value.list));
    case SettingValue::Kind::kFlag:
      return value.flag ? "true" : "false";
    case SettingValue::Kind::kNumber:
      return std::to_string(value.number) + (value.text.IsEmpty() ? "" : " " + Str(value.text));
  }
  // Reached only for a kind outside the enumerators.
  return "";
}

void AppendCommand(const CommandRecord& command, std::string& out) {
  out += "launcher:       " + command.launcher +
         (command.machine.empty() ? "" : " (" + command.machine + ")") + "\n";
  out += "arguments:      ";
  // Each argument is quoted and followed by a space. "none" is printed only when there are no
  // arguments.
  for (const std::string& argument : command.arguments) out += Quoted(argument) + " ";
  out += command.arguments.empty() ? "none\n" : "\n";
}

// The maximum version key when it sets no bound (absent, "any", no digits).
bool IsOpenMaximum(const SettingRecord& key) {
  // Only the maximum version key in the JRE section qualifies. Its raw text is parsed again here,
  // because the record keeps only the raw value and the SettingValue.
  if (key.section != kJreSection || key.key != kMaximumVersionKey) return false;
  const JreVersion maximum = ParseMaximumVersion(key.raw.c_str());
  return maximum.componentCount == 0 || IsUnboundedVersion(maximum);
}

// Real applications have failed on a runtime newer than they were tested with: an open maximum is
// worth a line, naming the runtime it led to.
std::string OpenMaximumNote(const DecisionRecord& decision) {
  // The chosen runtime, when it is also the newest usable one listed.
  const RuntimeRecord* chosen = nullptr;
  // `newest` starts true. It turns false when any usable (with a JVM library) in-range runtime has
  // a higher version than the chosen one. Versions are compared by parsing their formatted strings
  // again. Example: chosen "17.0.2" and another in range at "21.0.1" compare above 0, so the
  // general note is printed instead of naming the chosen runtime.
  bool newest = true;
  for (const RuntimeRecord& runtime : decision.runtimes) {
    if (runtime.chosen) chosen = &runtime;
  }
  for (const RuntimeRecord& runtime : decision.runtimes) {
    // With no chosen runtime, every entry is skipped and the general note follows.
    if (!chosen || runtime.jvmLibrary.empty() || !runtime.inRange) continue;
    newest = newest && CompareVersions(ParseVersion(runtime.version.c_str(), 0),
                                       ParseVersion(chosen->version.c_str(), 0)) <= 0;
  }
  if (!chosen || !newest) {
    return "      note: open, so the newest runtime installed may be taken; a maximum no newer "
           "than "
           "the newest tested is safer\n";
  }
  return "      note: open, so the chosen runtime (" + chosen->name +
         ") is the newest installed; a maximum no newer than the newest tested is safer\n";
}

void AppendSettings(const LaunchRecord& record, std::string& out) {
  const SettingsRecord& settings = record.settings;
  // An empty file name means the stages named no settings file.
  if (settings.file.empty()) {
    out += "settings file:  none can be named after this launcher's path\n";
  } else {
    out += "settings file:  " + settings.file + (settings.found ? " (found)\n" : " (not found)\n");
  }
  out += "\nsettings (raw value -> what it became):\n";
  for (const SettingRecord& key : settings.keys) {
    out += "  [" + key.section + "] " + key.key + " = " +
           (key.raw.empty() ? "(absent)" : Quoted(key.raw)) + "\n";
    const std::string value = ValueText(key.value);
    // Unread keys get a marker line instead of a value. Read keys whose value is kNone get only
    // their raw line.
    if (!key.read) {
      out += "      (not read by the launcher)\n";
    } else if (!value.empty()) {
      out += "      -> " + value + "\n";
    }
    // The open-maximum note is printed only under a read key, right after that key's lines.
    if (key.read && IsOpenMaximum(key)) out += OpenMaximumNote(record.decision);
  }
  if (settings.understood) {
    out += "  VM options: " + QuotedList(settings.vmOptions) + "\n";
    out += "  accepted versions: " + settings.requiredVersion + "\n";
  }
  // Printed whether or not the settings stage passed.
  if (record.command.splashSuppressed) out += "  the splash is suppressed by the command line\n";
}

void AppendDecision(const DecisionRecord& decision, std::string& out) {
  const bool privateFound = decision.PrivateRuntimeFound();
  out += "\nruntime decision:\n";
  // The numbered steps follow the launcher's order: "JRE Path" first, then the private runtime,
  // then installed runtimes. When "JRE Path" is set, the other two are marked as not consulted.
  if (!decision.explicitPath) {
    out += "  1. \"JRE Path\": not set\n";
    out += "  2. private runtime:\n";
    for (const PrivateFolderRecord& folder : decision.privateFolders) {
      out += "       " + folder.folder + ": " + (folder.isRuntime ? "a runtime" : "not a runtime") +
             " (";
      for (size_t i = 0; i < folder.markers.size(); ++i) {
        // `substr(folder.size())` drops the folder prefix. This works because Probe built each
        // marker path as folder plus name, so only the marker's own name is printed.
        out += (i ? ", " : "") + folder.markers[i].path.substr(folder.folder.size()) + " " +
               (folder.markers[i].exists ? "exists" : "absent");
      }
      out += ")\n";
    }
    if (privateFound) out += "  3. installed runtimes: not consulted\n";
  } else {
    out += "  1. \"JRE Path\": " + decision.explicitHome + "\n";
    for (const FileProbe& probe : decision.explicitProbes) {
      out += "       " + probe.path + ": " + (probe.exists ? "exists" : "absent") + "\n";
    }
    out += "  2, 3. private and installed runtimes: not consulted\n";
  }
  // Installed runtimes are always listed. After a private runtime or an explicit path, they appear
  // "for reference" rather than as step 3.
  out += privateFound || decision.explicitPath ? "  installed runtimes, for reference:"
                                               : "  3. installed runtimes:";
  out += decision.runtimes.empty() ? " none listed\n" : "\n";
  for (const RuntimeRecord& runtime : decision.runtimes) {
    out += std::string(runtime.chosen ? "     * " : "       ") + runtime.name + " (version " +
           runtime.version + ") in " + runtime.place + "\n";
    out += "         home " + (runtime.home.empty() ? "unreadable" : runtime.home) + "; " +
           (runtime.inRange ? "in range" : "out of range") + "; JVM library " +
           (runtime.jvmLibrary.empty() ? "none" : runtime.jvmLibrary) +
           (runtime.consulted ? "" : "; not consulted by the launcher") + "\n";
  }
  // A negative `chosenSource` means no choice was reported, so there is no reason line. The JSON
  // printer uses the same test for "choice".
  if (decision.chosenSource >= 0) out += "     chosen (*): " + decision.choiceReason + "\n";
}

void AppendLibrary(const LaunchRecord& record, std::string& out) {
  const LibraryRecord& library = record.library;
  out += "\nruntime home:   " + record.decision.jreHome + "\n";
  out += "JVM library:    " + record.decision.jvmLibrary +
         (library.machine.empty() ? "" : " (" + library.machine + ")") + "\n";
  // `match` has three states: 1 matches, 0 is a mismatch, and any other value cannot compare.
  // Without a library machine this returns early, so missing imports are not printed either.
  if (library.machine.empty()) return;
  out += "machine:        launcher " + record.command.machine + ", library " + library.machine +
         ": " +
         (library.match == 1   ? "they match"
          : library.match == 0 ? "MISMATCH"
                               : "cannot compare") +
         "\n";
  if (library.match == 0) out += "                " + library.mismatch + "\n";
  if (!library.missingImports.empty()) {
    out += "missing DLLs:   ";
    for (const std::string& name : library.missingImports) out += name + " ";
    out +=
        "\n                (imported by the JVM library and found in none of the places "
        "the loader looks)\n";
  }
}

void AppendOutcome(const OutcomeRecord& outcome, std::string& out) {
  out += "\n";
  switch (outcome.kind) {
    case OutcomeRecord::Kind::kReachesVm:
      out += "result: the launch would reach the VM (JNI_CreateJavaVM is not checked).\n";
      break;
    case OutcomeRecord::Kind::kSilentStop:
      out += "result: the launcher would stop without a message.\n";
      break;
    case OutcomeRecord::Kind::kMessage:
      out += "result: the launcher would stop with this message:\n" + outcome.message;
      // Makes sure the report ends on a newline, even when the message is empty or lacks one.
      if (outcome.message.empty() || outcome.message.back() != '\n') out += "\n";
      break;
    // An unknown outcome prints only the blank line above.
    case OutcomeRecord::Kind::kUnknown:
      break;
  }
}

}  // namespace

// Sections appear only as far as the launch got. The decision is printed only once settings were
// understood, and the library section only once a JVM library was located.
std::string FormatLaunchText(const LaunchRecord& record) {
  std::string out;
  AppendCommand(record.command, out);
  AppendSettings(record, out);
  if (record.settings.understood) AppendDecision(record.decision, out);
  if (!record.decision.jvmLibrary.empty()) AppendLibrary(record, out);
  AppendOutcome(record.outcome, out);
  return out;
}

// ---- JSON --------------------------------------------------------------------------------------

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    uint32_t code = 0;
    // Only bytes of 0x80 and above are decoded. A valid UTF-8 sequence is copied whole; ASCII
    // skips decoding.
    const size_t length = c >= 0x80 ? utf8::Decode(text.data() + i, text.size() - i, code) : 0;
    if (length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

namespace {

// An empty string and an absent value both come out as null.
std::string QuoteOrNull(const std::string& text) { return text.empty() ? "null" : JsonQuote(text); }

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonQuote(items[i]);
  return out + "]";
}

std::string ValueJson(const SettingRecord& key) {
  // An unread key's value is always null. Its raw text still appears under "raw".
  if (!key.read) return "null";
  const SettingValue& value = key.value;
  switch (value.kind) {
    case SettingValue::Kind::kNone:
      return "null";
    case SettingValue::Kind::kText:
      return JsonQuote(Str(value.text));
    case SettingValue::Kind::kList:
      return JsonList(Items(value.list));
    case SettingValue::Kind::kFlag:
      return Bool(value.flag);
    case SettingValue::Kind::kNumber:
      // Unlike the text report, the number is written without its unit.
      return std::to_string(value.number);
  }
  return "null";
}

// The words of `text` joined in camel case ("Splash Screen Wait" -> "splashScreenWait"); a first
// word in capitals is lowered whole ("JRE Path" -> "jrePath").
std::string CamelCase(const std::string& text) {
  // Trace of "JRE Path": J, R and E fall in the first word and are lowered to "jre". The space
  // ends the first word because output exists. "P" is upper case and kept, then "ath" follows,
  // giving "jrePath". A later word starting in lower case is raised: "max version" gives
  // "maxVersion". Separators before any output do not end the first word.
  std::string out;
  bool wordStart = true;
  bool firstWord = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      if (!out.empty()) firstWord = false;
      wordStart = true;
      continue;
    }
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (firstWord && upper) {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (wordStart && lower && !firstWord) {
      out += static_cast<char>(c - 'a' + 'A');
    } else {
      out += c;
    }
    wordStart = false;
  }
  return out;
}

// The field under which a key stands in "settings": its name in camel case, with the section's in
// front when another key (or a field of the stage) already has that name. One key keeps the
// short name it has always had.
std::string KeyField(const SettingRecord& key, const std::vector<std::string>& taken) {
  // The VM parameters key always gets the fixed name "vmParameters" before the collision check.
  std::string name = key.key == kVmParametersKey ? "vmParameters" : CamelCase(key.key);
  for (const std::string& other : taken) {
    // Example: a key "Path" in section "Splash", when "path" is already taken, becomes
    // "splashPath". This longer name is not checked against `taken` again.
    if (other == name) return CamelCase(key.section + " " + key.key);
  }
  return name;
}

}  // namespace

std::string FormatLaunchJson(const LaunchRecord& record) {
  const SettingsRecord& settings = record.settings;
  const DecisionRecord& decision = record.decision;
  std::string out = "{\n";
  out += "  \"launcher\": " + JsonQuote(record.command.launcher) + ",\n";
  out += "  \"arguments\": " + JsonList(record.command.arguments) + ",\n";
  out += "  \"settingsFile\": " + QuoteOrNull(settings.file) + ",\n";
  out += "  \"settingsFound\": " + std::string(Bool(settings.found)) + ",\n";
  out += "  \"settings\": {\n";
  // The fields written after the keys in the same object are taken in advance, so no key can
  // shadow them. Each key's field is added in turn, so the first key keeps the short name and
  // later ones get the section prefix.
  std::vector<std::string> taken = {"vmOptions", "requiredVersion", "splashSuppressed"};
  for (const SettingRecord& key : settings.keys) {
    const std::string field = KeyField(key, taken);
    taken.push_back(field);
    out += "    " + JsonQuote(field) + ": {\"section\": " + JsonQuote(key.section) +
           ", \"key\": " + JsonQuote(key.key) +
           ", \"raw\": " + (key.raw.empty() ? "null" : JsonQuote(key.raw)) +
           ", \"value\": " + ValueJson(key) + ", \"read\": " + Bool(key.read) + "},\n";
  }
  out += "    \"vmOptions\": " + JsonList(settings.vmOptions) + ",\n";
  out += "    \"requiredVersion\": " + QuoteOrNull(settings.requiredVersion) + ",\n";
  out += "    \"splashSuppressed\": " + std::string(Bool(record.command.splashSuppressed)) +
         "\n  },\n";
  out += "  \"explicitPath\": ";
  if (!decision.explicitPath) {
    out += "null,\n";
  } else {
    out += "{\"home\": " + JsonQuote(decision.explicitHome) + ", \"probed\": [";
    for (size_t i = 0; i < decision.explicitProbes.size(); ++i) {
      const FileProbe& probe = decision.explicitProbes[i];
      out += std::string(i ? ", " : "") + "{\"path\": " + JsonQuote(probe.path) +
             ", \"exists\": " + Bool(probe.exists) + "}";
    }
    out += "]},\n";
  }
  out += "  \"privateRuntime\": [";
  for (size_t i = 0; i < decision.privateFolders.size(); ++i) {
    const PrivateFolderRecord& folder = decision.privateFolders[i];
    out += std::string(i ? "," : "") + "\n    {\"folder\": " + JsonQuote(folder.folder) +
           ", \"isRuntime\": " + Bool(folder.isRuntime) + ", \"markers\": [";
    for (size_t k = 0; k < folder.markers.size(); ++k) {
      out += std::string(k ? ", " : "") + "{\"path\": " + JsonQuote(folder.markers[k].path) +
             ", \"exists\": " + Bool(folder.markers[k].exists) + "}";
    }
    out += "]}";
  }
  // An empty array closes on the same line; otherwise each element sits on its own indented line.
  out += decision.privateFolders.empty() ? "],\n" : "\n  ],\n";
  out += "  \"runtimes\": [";
  for (size_t i = 0; i < decision.runtimes.size(); ++i) {
    const RuntimeRecord& runtime = decision.runtimes[i];
    out += std::string(i ? "," : "") + "\n    {\"source\": " + JsonQuote(runtime.place) +
           ", \"sourceIndex\": " + std::to_string(runtime.source) +
           ", \"name\": " + JsonQuote(runtime.name) +
           ", \"version\": " + JsonQuote(runtime.version) +
           ", \"home\": " + QuoteOrNull(runtime.home) + ", \"inRange\": " + Bool(runtime.inRange) +
           ", \"jvmLibrary\": " + QuoteOrNull(runtime.jvmLibrary) +
           ", \"consulted\": " + Bool(runtime.consulted) + ", \"chosen\": " + Bool(runtime.chosen) +
           "}";
  }
  out += decision.runtimes.empty() ? "],\n" : "\n  ],\n";
  out += "  \"choice\": " +
         (decision.chosenSource < 0 ? std::string("null") : JsonQuote(decision.choiceReason)) +
         ",\n";
  out += "  \"jreHome\": " + QuoteOrNull(decision.jreHome) + ",\n";
  out += "  \"jvmLibrary\": " + QuoteOrNull(decision.jvmLibrary) + ",\n";
  const LibraryRecord& library = record.library;
  out += "  \"machine\": {\"launcher\": " + QuoteOrNull(record.command.machine) +
         ", \"library\": " + QuoteOrNull(library.machine) +
         ", \"match\": " + (library.match < 0 ? "null" : Bool(library.match == 1)) + "},\n";
  out += "  \"missingImports\": " + JsonList(library.missingImports) + ",\n";
  const OutcomeRecord& outcome = record.outcome;
  // A message is written only for the message outcome; every other outcome gives null.
  out += "  \"message\": " +
         (outcome.kind == OutcomeRecord::Kind::kMessage ? JsonQuote(outcome.message)
                                                        : std::string("null")) +
         ",\n";
  // "ok" is true only when the launch would reach the VM. A silent stop, a message or an unknown
  // outcome all give false.
  out +=
      "  \"ok\": " + std::string(Bool(outcome.kind == OutcomeRecord::Kind::kReachesVm)) + "\n}\n";
  return out;
}
