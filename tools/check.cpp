// jlaunch-check: runs a launcher's own stages up to the JVM library, with a watcher on them and the
// error reports captured, and tells what was read, probed and chosen and how the launch would end.
#include "tools/check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/format.h"
#include "binary/binary_headers.h"
#include "jre/jre_location.h"
#include "jre/registered_jre.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "platform/platform.h"
#include "settings/settings_file.h"

namespace check {

namespace {

const char kUsage[] =
    "usage: jlaunch-check [--json] LAUNCHER [ARGUMENTS...]\n"
    "Tells how the launcher LAUNCHER, started with ARGUMENTS, would read its settings and choose\n"
    "its Java runtime, and how the launch would end, without starting anything.\n"
    "Exit code: 0 the launch would reach the VM, 1 it would stop with a message, 2 usage error.\n";

std::string Str(const CString& text) { return std::string(text.GetString(), text.GetLength()); }

// ---- What was seen ----------------------------------------------------------------------------

struct Probe {
  std::string path;
  bool exists;
};

struct PrivateFolder {
  std::string folder;
  std::vector<Probe> markers;
  bool isRuntime;
};

// One installed runtime as the choice saw it.
struct RuntimeVerdict {
  int source = 0;      // the listing's source, in the order they are consulted
  int listed = 0;      // position in that source's listing
  CString place;       // where it was found: registry key and view, or JVM folder
  CString name;        // the name it is listed under
  JreVersion version;  // the name as a version
  CString home;        // with a separator; empty when none could be read
  CString jvmLibrary;  // the JVM library found in the home; empty when none
  bool inRange = false;
};

struct Runtime {
  RuntimeVerdict verdict;
  bool chosen = false;
  bool consulted = true;  // false: listed by the tool only, the launcher stopped before it
};

struct Setting {
  const char* name;  // the field's name in the JSON form
  const char* section;
  const char* key;
  std::string raw;
  bool present = false;
};

class Watcher : public CLaunchObserver {
 public:
  void PrivateFolderProbed(const CString& folder, bool isRuntime) override {
    PrivateFolder probed{Str(folder), {}, isRuntime};
    for (const char* const* name = platform::kJavaMarkerNames; *name; ++name) {
      const CString path = folder + *name;
      probed.markers.push_back({Str(path), platform::FileExists(path.GetString())});
    }
    privateFolders.push_back(probed);
  }
  void RuntimeListed(const platform::RegisteredRuntimeList& list, int source, int listed,
                     const JreVersion& version, bool inRange, const CString& home,
                     const CString& jvmLibrary) override {
    RuntimeVerdict verdict;
    verdict.source = source;
    verdict.listed = listed;
    verdict.place = list.DescribePlace(listed);
    verdict.name = list.Names()[listed];
    verdict.version = version;
    verdict.home = home;
    verdict.jvmLibrary = jvmLibrary;
    verdict.inRange = inRange;
    runtimes.push_back({verdict, false, consulting});
  }
  void RuntimeChosen(int source, int listed, int preference, int candidates) override {
    for (Runtime& runtime : runtimes) {
      if (runtime.verdict.source == source && runtime.verdict.listed == listed) {
        runtime.chosen = true;
      }
    }
    chosenSource = source;
    chosenPreference = preference;
    candidateCount = candidates;
  }

  std::vector<PrivateFolder> privateFolders;
  std::vector<Runtime> runtimes;
  int chosenSource = -1;
  int chosenPreference = -1;
  int candidateCount = 0;
  bool consulting = true;
};

void Capture(const CString& text, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(Str(text));
}

std::string Components(const JreVersion& version) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    if (i) text += '.';
    text += std::to_string(version.components[i]);
  }
  return text;
}

// ---- JSON -------------------------------------------------------------------------------------

// Bytes that form valid UTF-8 pass; any other byte of 0x80 and above is taken as Latin-1.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c >= 0x80) {
      const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      bool valid = length > 0 && i + length <= text.size();
      for (size_t k = 1; valid && k < length; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (valid && c <= 0xF4) {
        out.append(text, i, length);
        i += length;
        continue;
      }
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + "\"";
}

std::string QuoteOrNull(const std::string& text) { return text.empty() ? "null" : Quote(text); }

std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + Quote(items[i]);
  return out + "]";
}

std::vector<std::string> ToList(const CStringArray& array, int from = 0) {
  std::vector<std::string> items;
  for (int i = from; i < array.GetSize(); ++i) items.push_back(Str(array[i]));
  return items;
}

// ---- The examination ----------------------------------------------------------------------------

struct Report {
  std::string launcher;
  BinaryHeaders launcherHeaders;
  std::vector<std::string> arguments;
  std::string settingsFile;
  bool settingsFound = false;
  std::vector<Setting> settings;
  bool settingsRead = false;
  bool splashSuppressed = false;
  // Understood values; meaningful only once the settings stage has passed them.
  std::vector<std::string> vmOptions;
  std::string mainClass;
  std::string minimum;
  std::string maximum;
  std::string requiredRange;
  std::vector<std::string> preferred;
  std::string jrePath;
  // The runtime decision.
  bool located = false;
  std::string explicitHome;
  std::vector<Probe> explicitProbes;
  Watcher watcher;
  std::string jreHome;
  std::string jvmLibrary;
  BinaryHeaders libraryHeaders;
  std::vector<std::string> missingImports;
  std::string message;
  bool silentStop = false;
  bool ok = false;
};

void Examine(Report& report) {
  CJavaLauncher launcher;
  launcher.SetModulePath(report.launcher.c_str());
  for (const std::string& argument : report.arguments) launcher.arguments.Add(argument.c_str());
  report.splashSuppressed = launcher.IsSplashSuppressed();

  std::vector<std::string> messages;
  CaptureErrorReports(Capture, &messages);

  CString settingsFile;
  if (launcher.GetSettingsFilePath(settingsFile)) {
    report.settingsFile = Str(settingsFile);
    report.settingsFound = platform::FileExists(settingsFile.GetString());
    report.settings = {
        {"classPath", kClassPathSection, kClassPathKey, "", false},
        {"vmParameters", kJreSection, kVmParametersKey, "", false},
        {"mainClass", kJreSection, kMainClassKey, "", false},
        {"minimumVersion", kJreSection, kMinimumVersionKey, "", false},
        {"maximumVersion", kJreSection, kMaximumVersionKey, "", false},
        {"preferredVersions", kJreSection, kPreferredVersionsKey, "", false},
        {"jrePath", kJreSection, kJrePathKey, "", false},
        {"splashScreen", kDisplaySection, kSplashScreenKey, "", false},
        {"splashScreenShadow", kDisplaySection, kSplashShadowKey, "", false},
        {"mainArguments", kJreSection, kMainArgumentsKey, "", false},
        {"maximumHeapPercent", kJreSection, kMaximumHeapPercentKey, "", false},
        {"userOptionsFile", kJreSection, kUserOptionsFileKey, "", false},
    };
    for (Setting& setting : report.settings) {
      setting.raw = Str(ReadIniString(settingsFile, setting.section, setting.key));
      setting.present = !setting.raw.empty();
    }
  }

  // The launcher's own stages, in its order; the splash only reads the settings path, which
  // GetSettingsFilePath above has already tried.
  report.settingsRead = launcher.ReadSettings();
  report.vmOptions = ToList(launcher.vmOptions);
  if (report.settingsRead) {
    report.mainClass = Str(launcher.mainClass);
    report.minimum = Components(launcher.minVersion);
    report.maximum = launcher.maxVersion.componentCount ? Components(launcher.maxVersion) : "";
    report.requiredRange = Str(launcher.DescribeRequiredVersion());
    report.preferred = ToList(launcher.preferredVersions);
    report.jrePath = Str(launcher.jrePath);
    if (!launcher.jrePath.IsEmpty()) {
      const CString home = WithTrailingSeparator(launcher.jrePath, platform::kPathSeparator);
      report.explicitHome = Str(home);
      for (const char* const* name = platform::kJvmLibraryNames; *name; ++name) {
        const CString path = home + *name;
        report.explicitProbes.push_back({Str(path), platform::FileExists(path.GetString())});
      }
    }
    platform::SetRuntimeListingBits(report.launcherHeaders.bits);
    launcher.observer = &report.watcher;
    report.located = launcher.LocateJre();
    // The options as the VM would get them: with what the chosen runtime and the user add.
    if (report.located) {
      report.located = launcher.CompleteVmOptions();
      report.vmOptions = ToList(launcher.vmOptions);
    }
    // The sources the launcher did not get to (all of them when an explicit or private runtime
    // was found), listed by the same function with their verdicts, for the whole picture.
    int firstUnread = 0;
    bool privateFound = false;
    for (const PrivateFolder& folder : report.watcher.privateFolders) {
      privateFound = privateFound || folder.isRuntime;
    }
    if (launcher.jrePath.IsEmpty() && !privateFound) {
      firstUnread = report.watcher.chosenSource >= 0
                        ? report.watcher.chosenSource + 1
                        : platform::RegisteredRuntimeList::SourceCount();
    }
    report.watcher.consulting = false;
    for (int source = firstUnread; source < platform::RegisteredRuntimeList::SourceCount();
         ++source) {
      const platform::RegisteredRuntimeList list(source);
      CJreEntryArray ignored;
      launcher.ListJreCandidates(list, source, ignored);
    }
  }
  CaptureErrorReports(nullptr, nullptr);

  if (!messages.empty()) {
    report.message = messages.front();
    return;
  }
  if (!report.located) {
    // Only a settings path that cannot be formed stops the launcher without a word.
    report.silentStop = true;
    return;
  }
  report.jvmLibrary = Str(launcher.jvmPath);
  // The home of the step that gave the runtime: the explicit path, a private folder or the
  // chosen installed runtime.
  report.jreHome = report.explicitHome;
  for (const PrivateFolder& folder : report.watcher.privateFolders) {
    if (folder.isRuntime && report.jreHome.empty()) report.jreHome = folder.folder;
  }
  for (const Runtime& runtime : report.watcher.runtimes) {
    if (runtime.chosen && report.jreHome.empty()) report.jreHome = Str(runtime.verdict.home);
  }
  report.libraryHeaders = ReadBinaryHeaders(report.jvmLibrary);
  long error = 0;
  std::string reason;
  if (PredictLoadFailure(report.jvmLibrary, report.launcherHeaders, report.libraryHeaders,
                         report.missingImports, error, reason)) {
    report.message = Str(FormatMessageText(kJvmLoadFailedFormat, report.jvmLibrary.c_str(),
                                           static_cast<int>(error)));
    if (!reason.empty()) report.message += reason + "\n";
    return;
  }
  report.ok = true;
}

// ---- Output -----------------------------------------------------------------------------------

bool KnownFormat(const BinaryHeaders& headers) {
  return headers.format == BinaryHeaders::Format::kElf ||
         headers.format == BinaryHeaders::Format::kPe;
}

// null when either side could not be read as a binary.
const char* MachineMatch(const Report& report) {
  if (report.jvmLibrary.empty() || !KnownFormat(report.launcherHeaders) ||
      !KnownFormat(report.libraryHeaders)) {
    return "null";
  }
  return SameMachine(report.launcherHeaders, report.libraryHeaders) ? "true" : "false";
}

std::string MismatchSentence(const Report& report) {
  const BinaryHeaders& launcher = report.launcherHeaders;
  const BinaryHeaders& library = report.libraryHeaders;
  if (launcher.bits != library.bits && launcher.bits && library.bits) {
    return "this " + std::to_string(launcher.bits) + "-bit launcher cannot load a " +
           std::to_string(library.bits) + "-bit JVM library";
  }
  return "this launcher (" + DescribeBinary(launcher) + ") cannot load a JVM library built for " +
         DescribeBinary(library);
}

std::string ChoiceReason(const Report& report) {
  const Watcher& watcher = report.watcher;
  std::string reason;
  if (watcher.chosenSource > 0) {
    reason = "no earlier source has a usable runtime in range; ";
  }
  if (watcher.chosenPreference >= 0) {
    reason += "the first preferred version that a runtime in range matches is \"" +
              report.preferred[static_cast<size_t>(watcher.chosenPreference)] +
              "\", and this is the highest of those";
  } else if (watcher.candidateCount == 1) {
    reason += "the only usable runtime in range";
  } else {
    reason +=
        report.preferred.empty() || (report.preferred.size() == 1 && report.preferred[0].empty())
            ? "the highest usable runtime in range"
            : "no preferred version matches: the highest usable runtime in range";
  }
  return reason;
}

std::string ValueJson(const Report& report, const Setting& setting) {
  if (!report.settingsRead && setting.name != std::string("classPath") &&
      setting.name != std::string("vmParameters")) {
    return "null";
  }
  const std::string name = setting.name;
  if (name == "classPath") {
    static const std::string kPrefix = "-Djava.class.path=";
    if (report.vmOptions.empty()) return "null";
    const std::string& option = report.vmOptions.front();
    return Quote(option.compare(0, kPrefix.size(), kPrefix) == 0 ? option.substr(kPrefix.size())
                                                                 : option);
  }
  if (name == "vmParameters") {
    if (report.vmOptions.empty()) return "null";
    return List(std::vector<std::string>(report.vmOptions.begin() + 1, report.vmOptions.end()));
  }
  if (name == "mainClass") return Quote(report.mainClass);
  if (name == "minimumVersion") return Quote(report.minimum);
  if (name == "maximumVersion") return QuoteOrNull(report.maximum);
  if (name == "preferredVersions") return List(report.preferred);
  if (name == "jrePath") return QuoteOrNull(report.jrePath);
  if (name == "splashScreen") {
    return report.splashSuppressed ? "null" : QuoteOrNull(setting.raw);
  }
  return report.splashSuppressed ? "null" : (setting.raw == "true" ? "true" : "false");
}

std::string Json(const Report& report) {
  std::string out = "{\n";
  out += "  \"launcher\": " + Quote(report.launcher) + ",\n";
  out += "  \"arguments\": " + List(report.arguments) + ",\n";
  out += "  \"settingsFile\": " + QuoteOrNull(report.settingsFile) + ",\n";
  out += "  \"settingsFound\": " + std::string(report.settingsFound ? "true" : "false") + ",\n";
  out += "  \"settings\": {\n";
  for (const Setting& setting : report.settings) {
    out += "    " + Quote(setting.name) + ": {\"section\": " + Quote(setting.section) +
           ", \"key\": " + Quote(setting.key) +
           ", \"raw\": " + (setting.present ? Quote(setting.raw) : "null") +
           ", \"value\": " + ValueJson(report, setting) + "},\n";
  }
  out += "    \"vmOptions\": " + List(report.vmOptions) + ",\n";
  out += "    \"requiredVersion\": " + QuoteOrNull(report.requiredRange) + ",\n";
  out += "    \"splashSuppressed\": " + std::string(report.splashSuppressed ? "true" : "false") +
         "\n  },\n";
  out += "  \"explicitPath\": ";
  if (report.explicitHome.empty()) {
    out += "null,\n";
  } else {
    out += "{\"home\": " + Quote(report.explicitHome) + ", \"probed\": [";
    for (size_t i = 0; i < report.explicitProbes.size(); ++i) {
      out += std::string(i ? ", " : "") + "{\"path\": " + Quote(report.explicitProbes[i].path) +
             ", \"exists\": " + (report.explicitProbes[i].exists ? "true" : "false") + "}";
    }
    out += "]},\n";
  }
  out += "  \"privateRuntime\": [";
  for (size_t i = 0; i < report.watcher.privateFolders.size(); ++i) {
    const PrivateFolder& folder = report.watcher.privateFolders[i];
    out += std::string(i ? "," : "") + "\n    {\"folder\": " + Quote(folder.folder) +
           ", \"isRuntime\": " + (folder.isRuntime ? "true" : "false") + ", \"markers\": [";
    for (size_t k = 0; k < folder.markers.size(); ++k) {
      out += std::string(k ? ", " : "") + "{\"path\": " + Quote(folder.markers[k].path) +
             ", \"exists\": " + (folder.markers[k].exists ? "true" : "false") + "}";
    }
    out += "]}";
  }
  out += report.watcher.privateFolders.empty() ? "],\n" : "\n  ],\n";
  out += "  \"runtimes\": [";
  for (size_t i = 0; i < report.watcher.runtimes.size(); ++i) {
    const Runtime& runtime = report.watcher.runtimes[i];
    const RuntimeVerdict& verdict = runtime.verdict;
    out += std::string(i ? "," : "") + "\n    {\"source\": " + Quote(Str(verdict.place)) +
           ", \"sourceIndex\": " + std::to_string(verdict.source) +
           ", \"name\": " + Quote(Str(verdict.name)) +
           ", \"version\": " + Quote(Components(verdict.version)) +
           ", \"home\": " + QuoteOrNull(Str(verdict.home)) +
           ", \"inRange\": " + (verdict.inRange ? "true" : "false") +
           ", \"jvmLibrary\": " + QuoteOrNull(Str(verdict.jvmLibrary)) +
           ", \"consulted\": " + (runtime.consulted ? "true" : "false") +
           ", \"chosen\": " + (runtime.chosen ? "true" : "false") + "}";
  }
  out += report.watcher.runtimes.empty() ? "],\n" : "\n  ],\n";
  out += "  \"choice\": " +
         (report.watcher.chosenSource < 0 ? std::string("null") : Quote(ChoiceReason(report))) +
         ",\n";
  out += "  \"jreHome\": " + QuoteOrNull(report.jreHome) + ",\n";
  out += "  \"jvmLibrary\": " + QuoteOrNull(report.jvmLibrary) + ",\n";
  out += "  \"machine\": {\"launcher\": " + Quote(DescribeBinary(report.launcherHeaders)) +
         ", \"library\": " +
         (report.jvmLibrary.empty() ? "null" : Quote(DescribeBinary(report.libraryHeaders))) +
         ", \"match\": " + MachineMatch(report) + "},\n";
  out += "  \"missingImports\": " + List(report.missingImports) + ",\n";
  out += "  \"message\": " + QuoteOrNull(report.message) + ",\n";
  out += "  \"ok\": " + std::string(report.ok ? "true" : "false") + "\n}\n";
  return out;
}

std::string Text(const Report& report) {
  std::string out;
  out +=
      "launcher:       " + report.launcher + " (" + DescribeBinary(report.launcherHeaders) + ")\n";
  out += "arguments:      ";
  for (const std::string& argument : report.arguments) out += "\"" + argument + "\" ";
  out += report.arguments.empty() ? "none\n" : "\n";
  if (report.settingsFile.empty()) {
    out += "settings file:  none can be named after this launcher's path\n";
  } else {
    out += "settings file:  " + report.settingsFile +
           (report.settingsFound ? " (found)\n" : " (not found)\n");
  }

  out += "\nsettings (raw value -> what it became):\n";
  for (const Setting& setting : report.settings) {
    out += "  [" + std::string(setting.section) + "] " + setting.key + " = " +
           (setting.present ? "\"" + setting.raw + "\"" : "(absent)") + "\n";
    const std::string value = ValueJson(report, setting);
    if (value != "null") out += "      -> " + value + "\n";
  }
  if (!report.vmOptions.empty()) out += "  VM options: " + List(report.vmOptions) + "\n";
  if (report.settingsRead) out += "  accepted versions: " + report.requiredRange + "\n";
  if (report.splashSuppressed) out += "  the splash is suppressed by the command line\n";

  if (report.settingsRead) {
    bool privateFound = false;
    for (const PrivateFolder& folder : report.watcher.privateFolders) {
      privateFound = privateFound || folder.isRuntime;
    }
    out += "\nruntime decision:\n";
    if (report.explicitHome.empty()) {
      out += "  1. \"JRE Path\": not set\n";
    } else {
      out += "  1. \"JRE Path\": " + report.explicitHome + "\n";
      for (const Probe& probe : report.explicitProbes) {
        out += "       " + probe.path + ": " + (probe.exists ? "exists" : "absent") + "\n";
      }
    }
    if (report.explicitHome.empty()) {
      out += "  2. private runtime:\n";
      for (const PrivateFolder& folder : report.watcher.privateFolders) {
        out += "       " + folder.folder + ": " +
               (folder.isRuntime ? "a runtime" : "not a runtime") + " (";
        for (size_t i = 0; i < folder.markers.size(); ++i) {
          out += (i ? ", " : "") + folder.markers[i].path.substr(folder.folder.size()) + " " +
                 (folder.markers[i].exists ? "exists" : "absent");
        }
        out += ")\n";
      }
      if (privateFound) out += "  3. installed runtimes: not consulted\n";
    } else {
      out += "  2, 3. private and installed runtimes: not consulted\n";
    }
    out += privateFound || !report.explicitHome.empty() ? "  installed runtimes, for reference:"
                                                        : "  3. installed runtimes:";
    out += report.watcher.runtimes.empty() ? " none listed\n" : "\n";
    for (const Runtime& runtime : report.watcher.runtimes) {
      const RuntimeVerdict& verdict = runtime.verdict;
      out += std::string(runtime.chosen ? "     * " : "       ") + Str(verdict.name) +
             " (version " + Components(verdict.version) + ") in " + Str(verdict.place) + "\n";
      out += "         home " + (verdict.home.IsEmpty() ? "unreadable" : Str(verdict.home)) + "; " +
             (verdict.inRange ? "in range" : "out of range") + "; JVM library " +
             (verdict.jvmLibrary.IsEmpty() ? "none" : Str(verdict.jvmLibrary)) +
             (runtime.consulted ? "" : "; not consulted by the launcher") + "\n";
    }
    if (report.watcher.chosenSource >= 0) {
      out += "     chosen (*): " + ChoiceReason(report) + "\n";
    }
  }

  if (!report.jvmLibrary.empty()) {
    out += "\nruntime home:   " + report.jreHome + "\n";
    out += "JVM library:    " + report.jvmLibrary + " (" + DescribeBinary(report.libraryHeaders) +
           ")\n";
    const std::string match = MachineMatch(report);
    out += "machine:        launcher " + DescribeBinary(report.launcherHeaders) + ", library " +
           DescribeBinary(report.libraryHeaders) + ": " +
           (match == "true"    ? "they match"
            : match == "false" ? "MISMATCH"
                               : "cannot compare") +
           "\n";
    if (match == "false") out += "                " + MismatchSentence(report) + "\n";
    if (!report.missingImports.empty()) {
      out += "missing DLLs:   ";
      for (const std::string& name : report.missingImports) out += name + " ";
      out +=
          "\n                (imported by the JVM library and found in none of the places "
          "the loader looks)\n";
    }
  }

  out += "\n";
  if (report.ok) {
    out += "result: the launch would reach the VM (JNI_CreateJavaVM is not checked).\n";
  } else if (report.silentStop) {
    out += "result: the launcher would stop without a message.\n";
  } else {
    out += "result: the launcher would stop with this message:\n" + report.message;
    if (report.message.empty() || report.message.back() != '\n') out += "\n";
  }
  return out;
}

}  // namespace

int RunCheck(const std::vector<std::string>& arguments) {
  bool json = false;
  size_t next = 0;
  for (; next < arguments.size(); ++next) {
    const std::string& option = arguments[next];
    if (option == "--json") {
      json = true;
    } else if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (option.compare(0, 2, "--") == 0) {
      std::fprintf(stderr, "jlaunch-check: unknown option %s\n%s", option.c_str(), kUsage);
      return 2;
    } else {
      break;
    }
  }
  if (next == arguments.size()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  Report report;
  if (!FullLauncherPath(arguments[next], report.launcher)) {
    std::fprintf(stderr, "jlaunch-check: no launcher at %s\n%s", arguments[next].c_str(), kUsage);
    return 2;
  }
  report.arguments.assign(arguments.begin() + static_cast<long>(next) + 1, arguments.end());
  report.launcherHeaders = ReadBinaryHeaders(report.launcher);
  Examine(report);
  const std::string out = json ? Json(report) : Text(report);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return report.ok ? 0 : 1;
}

}  // namespace check
