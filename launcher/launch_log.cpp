// The launch log: the launch records (the same ones jlaunch-check prints) and the VM's events,
// appended to the log file at each step that may be the last.
//
// Threads: the launcher's main thread opens the log and writes every event but one; the VM's exit
// hook writes the end of a System.exit from whichever thread exits. Every write holds g_lock, and
// the log object lives until the process ends.
#include "launcher/launch_log.h"

#include <atomic>
#include <string>

#include "base/format.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_record.h"
#include "platform/platform.h"
#include "settings/settings_file.h"
#include "vm/vm_hooks.h"

namespace {

const char kLogVariable[] = "JLAUNCH_LOG";

class CLaunchLog : public CLaunchRecorder {
 public:
  explicit CLaunchLog(const CString& path) : path_(path) {}

  // Appends `text` to what is still to be written.
  void Add(const std::string& text) { pending_ += text; }
  // The records gathered so far, once: everything up to the VM.
  void AddRecordOnce() {
    if (recordWritten_) return;
    recordWritten_ = true;
    Add(FormatLaunchText(record));
  }
  // Hands what is pending to the file. A log that cannot be written is given up quietly.
  void Flush() {
    if (!broken_ && !pending_.empty()) {
      broken_ = !platform::AppendToFile(path_.GetString(), pending_.data(),
                                        static_cast<int>(pending_.size()));
    }
    pending_.clear();
  }

  bool mainCalled = false;
  bool ended = false;  // how the launch ended is written

 private:
  CString path_;
  std::string pending_;
  bool recordWritten_ = false;
  bool broken_ = false;
};

CLaunchLog* g_log = nullptr;
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;

struct Locked {
  Locked() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { g_lock.clear(std::memory_order_release); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

std::string Str(const CString& text) {
  return std::string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// `text` with each line indented, ending in a line feed.
std::string Indented(const CString& text) {
  std::string out = "  ";
  for (int i = 0; i < text.GetLength(); ++i) {
    out += text[i];
    if (text[i] == '\n' && i + 1 < text.GetLength() && text[i + 1] != '\n') out += "  ";
  }
  if (out.back() != '\n') out += '\n';
  return out;
}

std::string Number(int number) {
  char digits[kDecimalIntSize];
  return FormatDecimal(number, digits);
}

void IgnoreReport(const CString& text, void* context) {
  (void)text;
  (void)context;
}

void OnReport(const CString& text, void* context) {
  (void)context;
  Locked locked;
  g_log->AddRecordOnce();
  g_log->Add("\nmessage shown:\n" + Indented(text));
  g_log->Flush();
}

void OnVmExit(int code, void* context) {
  (void)context;
  Locked locked;
  g_log->AddRecordOnce();
  g_log->Add("ended: System.exit(" + Number(code) + ")\nexit code: " + Number(code) + "\n");
  g_log->ended = true;
  g_log->Flush();
}

}  // namespace

void StartLaunchLog(CJavaLauncher& launcher) {
  // The diagnostic tool watches the stages itself.
  if (launcher.observer) return;
  CString path;
  if (!platform::ReadEnvironmentVariable(kLogVariable, path) || path.IsEmpty()) {
    // The key is read before the stages so that the log has them all; nothing about it is shown:
    // the stages report their own failures in their turn.
    CaptureErrorReports(&IgnoreReport, nullptr);
    CString file;
    if (launcher.GetSettingsFilePath(file)) {
      path = ReadIniString(file, kDiagnosticsSection, kLogFileKey);
      if (!path.IsEmpty() && !launcher.ExpandSettingValue(kLogFileKey, path)) path.Empty();
    }
    CaptureErrorReports(nullptr, nullptr);
    if (path.IsEmpty()) return;
  }
  g_log = new CLaunchLog(path);
  CommandRecord& command = g_log->record.command;
  CString launcherPath;
  if (launcher.GetModulePath(launcherPath)) command.launcher = Str(launcherPath);
  for (int i = 0; i < launcher.arguments.GetSize(); ++i) {
    command.arguments.push_back(Str(launcher.arguments[i]));
  }
  launcher.observer = g_log;
  ListenToErrorReports(&OnReport, nullptr);
  AddVmExitListener(&OnVmExit, nullptr);
  Locked locked;
  g_log->Add("\n==== launch " + Str(platform::LocalTimeText()) + " ====\n");
  g_log->Flush();
}

bool LaunchLogOpen() { return g_log != nullptr; }

void LogApplicationNote(const CString& text) {
  if (!g_log) return;
  Locked locked;
  g_log->Add("application: " + Str(text) + "\n");
  g_log->Flush();
}

void LogVmCreation(const CStringArray& options) {
  if (!g_log) return;
  Locked locked;
  g_log->AddRecordOnce();
  g_log->Add("\nVM options given:\n");
  for (int i = 0; i < options.GetSize(); ++i) g_log->Add("  " + Str(options[i]) + "\n");
  g_log->Flush();
}

void LogVmCreated(bool created, const CString& vmSaid) {
  if (!g_log) return;
  Locked locked;
  g_log->Add(created ? "VM created\n" : "VM not created\n");
  if (!vmSaid.IsEmpty()) g_log->Add("the VM said while being created:\n" + Indented(vmSaid));
  g_log->Flush();
}

void LogMainCalled(const CString& mainClass) {
  if (!g_log) return;
  Locked locked;
  g_log->mainCalled = true;
  g_log->Add("main called: " + Str(mainClass) + "\n");
  g_log->Flush();
}

void LogMainThrew(const CString& description) {
  if (!g_log) return;
  Locked locked;
  const int lineEnd = description.FindChar('\n');
  g_log->Add("ended: main threw " + Str(lineEnd < 0 ? description : description.Left(lineEnd)) +
             "\n");
  g_log->ended = true;
  g_log->Flush();
}

void LogVmAbort(int exitCode) {
  if (!g_log) return;
  Locked locked;
  g_log->Add("ended: the VM ended the process while being created\nexit code: " + Number(exitCode) +
             "\n");
  g_log->ended = true;
  g_log->Flush();
}

void LogLaunchEnd(int exitCode) {
  if (!g_log) return;
  Locked locked;
  g_log->AddRecordOnce();
  if (!g_log->ended && g_log->mainCalled) g_log->Add("ended: main returned\n");
  g_log->Add("exit code: " + Number(exitCode) + "\n");
  g_log->Flush();
}
