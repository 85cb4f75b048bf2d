// The user's options file, the heap share and the parameters for newer runtimes: their rules, and
// the helpers of the stage that adds them once the runtime is chosen.
#include "settings/user_options.h"

#include <cstring>

#include "launcher/arguments.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/settings_extensions.h"
#include "settings/settings_file.h"

const char kUserOptionsFileKey[] = "User Options File";
const char kMaximumHeapPercentKey[] = "Maximum Heap Percent";
const char kUserOptionsFileProperty[] = "jlaunch.userOptionsFile";

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const int kHighestHeapPercent = 90;
// Runtimes are numbered far below this; the bound keeps the keys probed few.
const int kHighestVersionedFeature = 99;
const unsigned long long kMegabyte = 1024ULL * 1024ULL;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string WithoutByteOrderMark(const std::string& bytes) {
  // No substr or compare at a position: their range checks would link the C++ runtime's
  // exception texts into the launcher.
  const size_t length = sizeof kByteOrderMark - 1;
  if (bytes.size() >= length && std::memcmp(bytes.data(), kByteOrderMark, length) == 0) {
    return std::string(bytes.data() + length, bytes.size() - length);
  }
  return bytes;
}

void ParseUserOptionLines(const CString& text, CStringArray& options) {
  // Byte by byte: a blank, a tab, "#" and a line feed are never part of a longer character in the
  // code pages the text can be in.
  const char* p = text.GetString();
  const char* end = p + text.GetLength();
  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    const char* first = p;
    const char* last = lineEnd;
    while (first < last && IsBlank(*first)) ++first;
    while (last > first && IsBlank(last[-1])) --last;
    if (first < last && *first != '#') options.Add(CString(first, static_cast<int>(last - first)));
    p = lineEnd < end ? lineEnd + 1 : end;
  }
}

bool ParseHeapPercent(const CString& text, int& percent) {
  if (text.IsEmpty() || text.GetLength() > 2) return false;
  int value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  if (value < 1 || value > kHighestHeapPercent) return false;
  percent = value;
  return true;
}

unsigned long long HeapCapMegabytes(int launcherBits) { return launcherBits <= 32 ? 1024 : 0; }

CString HeapShareOption(int percent, unsigned long long physicalBytes,
                        unsigned long long capMegabytes) {
  unsigned long long megabytes = physicalBytes / kMegabyte * static_cast<unsigned>(percent) / 100;
  if (capMegabytes != 0 && megabytes > capMegabytes) megabytes = capMegabytes;
  if (megabytes == 0) megabytes = 1;
  // Digits by hand: no printf is linked into the launcher.
  char digits[24];
  int at = sizeof digits;
  digits[--at] = '\0';
  do {
    digits[--at] = static_cast<char>('0' + megabytes % 10);
    megabytes /= 10;
  } while (megabytes != 0);
  return CString("-Xmx") + (digits + at) + "m";
}

CString VersionedParametersKey(int feature) {
  CString key = CString(kVmParametersKey) + " ";
  if (feature >= 10) key += static_cast<char>('0' + feature / 10);
  key += static_cast<char>('0' + feature % 10);
  return key + "+";
}

// ---- The stage's helpers ------------------------------------------------------------------------

bool CJavaLauncher::AddHeapShareOption(const CString& settingsFile) {
  const CString text = ReadIniString(settingsFile, kJreSection, kMaximumHeapPercentKey);
  if (text.IsEmpty()) {
    if (observer) observer->SettingRead(kJreSection, kMaximumHeapPercentKey, text, {});
    return true;
  }
  int percent = 0;
  unsigned long long physical = 0;
  // An invalid share is no reason to refuse the launch: the vendor's own options still hold.
  if (!ParseHeapPercent(text, percent)) {
    if (observer) {
      observer->SettingRead(kJreSection, kMaximumHeapPercentKey, text,
                            SettingValue::Text("ignored: not a whole number from 1 to 90"));
    }
    return true;
  }
  if (!platform::GetPhysicalMemorySize(physical)) {
    if (observer) {
      observer->SettingRead(kJreSection, kMaximumHeapPercentKey, text,
                            SettingValue::Text("ignored: the system does not tell its memory"));
    }
    return true;
  }
  const int launcherBits = static_cast<int>(sizeof(void*) * 8);
  const CString option = HeapShareOption(percent, physical, HeapCapMegabytes(launcherBits));
  // Right after the class path, so that an -Xmx of the vendor or the user comes later and wins.
  vmOptions.InsertAt(1, option);
  if (observer) {
    observer->SettingRead(kJreSection, kMaximumHeapPercentKey, text, SettingValue::Text(option));
  }
  return true;
}

bool CJavaLauncher::AddVersionedVmParameters(const CString& settingsFile) {
  int feature = JavaFeatureVersion(runtimeVersion);
  if (feature > kHighestVersionedFeature) feature = kHighestVersionedFeature;
  for (int n = 1; n <= feature; ++n) {
    const CString key = VersionedParametersKey(n);
    const CString parameters = ReadIniString(settingsFile, kJreSection, key);
    if (parameters.IsEmpty()) continue;
    CStringArray added;
    TokenizeArguments(parameters, added);
    for (int i = 0; i < added.GetSize(); ++i) {
      if (!ExpandSettingValue(key.GetString(), added[i])) return false;
    }
    RewriteModuleOptions(added);
    for (int i = 0; i < added.GetSize(); ++i) vmOptions.Add(added[i]);
    if (observer) {
      observer->SettingRead(kJreSection, key.GetString(), parameters, SettingValue::List(added));
    }
  }
  return true;
}

bool CJavaLauncher::AddUserOptions(const CString& settingsFile) {
  const CString raw = ReadIniString(settingsFile, kJreSection, kUserOptionsFileKey);
  if (raw.IsEmpty()) {
    if (observer) observer->SettingRead(kJreSection, kUserOptionsFileKey, raw, {});
    return true;
  }
  CString path = raw;
  if (!ExpandSettingValue(kUserOptionsFileKey, path)) return false;
  if (observer) {
    observer->SettingRead(kJreSection, kUserOptionsFileKey, raw, SettingValue::Text(path));
  }
  userOptions.path = path;
  // Set even when the file is missing: the application may offer to write it.
  vmOptions.Add(CString("-D") + kUserOptionsFileProperty + "=" + path);
  userOptions.first = vmOptions.GetSize();
  if (!platform::FileExists(path.GetString())) {
    userOptions.state = UserOptionsState::kMissing;
    if (observer) observer->UserOptionsRead(path, "missing", CStringArray());
    return true;
  }
  std::string bytes;
  CString text;
  // A file the user cannot have read leaves the launch on the vendor's options.
  if (!platform::ReadFileBytes(path.GetString(), bytes) ||
      !platform::ConvertUtf8ToNative(WithoutByteOrderMark(bytes), text)) {
    userOptions.state = UserOptionsState::kUnreadable;
    if (observer) observer->UserOptionsRead(path, "unreadable, ignored", CStringArray());
    return true;
  }
  CStringArray options;
  ParseUserOptionLines(text, options);
  for (int i = 0; i < options.GetSize(); ++i) vmOptions.Add(options[i]);
  userOptions.state = UserOptionsState::kRead;
  userOptions.count = options.GetSize();
  if (observer) observer->UserOptionsRead(path, "read", options);
  return true;
}
