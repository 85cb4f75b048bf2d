// The [Application] section read and applied before the splash: the taskbar identity, the working
// folder, the single-instance claim, and the restart that an exit code asks for.
#include "launcher/application.h"

#include <string>

#include "base/format.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_log.h"
#include "launcher/launch_observer.h"
#include "launcher/single_instance.h"
#include "platform/window.h"
#include "settings/settings_file.h"
#include "vm/vm_hooks.h"

const char kApplicationSection[] = "Application";
const char kSingleInstanceKey[] = "Single Instance";
const char kInstanceHandlerKey[] = "Instance Handler";
const char kAppUserModelIdKey[] = "AppUserModelID";
const char kRestartExitCodeKey[] = "Restart Exit Code";
const char kWorkingDirectoryKey[] = "Working Directory";
const char kRestartsVariable[] = "JLAUNCH_RESTARTS";

int ParseRestartExitCode(const CString& text) {
  const char* p = text.GetString();
  if (*p < '0' || *p > '9') return 0;
  int value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > 255) return 0;
  }
  return *p == '\0' ? value : 0;
}

static_assert(kMaximumRestarts == 5 && kRestartWindowMs == 60000, "the notes below name them");

bool NextRestartRecord(const CString& carried, uint32_t now, CString& next) {
  next.Empty();
  int recent = 0;
  const char* p = carried.GetString();
  while (*p) {
    // Digits by hand: no C library parser (and with it printf) is linked into the launcher.
    const char* end = p;
    uint32_t time = 0;
    for (; *end >= '0' && *end <= '9'; ++end) time = time * 10 + static_cast<uint32_t>(*end - '0');
    if (end == p) break;
    // Differences are taken modulo 2^32, so a 32-bit clock that wrapped still measures right.
    const uint32_t age = now - static_cast<uint32_t>(time);
    if (age < kRestartWindowMs) {
      ++recent;
      next += (std::to_string(static_cast<uint32_t>(time)) + ",").c_str();
    }
    p = *end == ',' ? end + 1 : end;
    if (*end != ',') break;
  }
  if (recent >= kMaximumRestarts) return false;
  next += std::to_string(now).c_str();
  return true;
}

namespace {

// The exit hook's part, which lives until the process ends: what a restart needs.
struct RestartPlan {
  int exitCode;
  CString startFolder;
  CInstanceReceiver* receiver;
};

}  // namespace

bool CJavaLauncher::ReadApplicationSettings() {
  CString file;
  if (!OpenSettings(file)) return false;
  // Read as the other settings are: a launch that uses none of them is unchanged.
  const auto read = [&](const char* key, CString& value) {
    value = ReadIniString(file, kApplicationSection, key);
    if (observer) observer->SettingRead(kApplicationSection, key, value, SettingValue::Text(value));
  };
  read(kSingleInstanceKey, application.singleInstance);
  read(kInstanceHandlerKey, application.instanceHandler);
  read(kAppUserModelIdKey, application.appUserModelId);
  const CString restartCode = ReadIniString(file, kApplicationSection, kRestartExitCodeKey);
  application.restartExitCode = ParseRestartExitCode(restartCode);
  if (observer) {
    observer->SettingRead(kApplicationSection, kRestartExitCodeKey, restartCode,
                          application.restartExitCode
                              ? SettingValue::Number(application.restartExitCode, "")
                              : SettingValue::None());
  }
  const CString directory = ReadIniString(file, kApplicationSection, kWorkingDirectoryKey);
  application.workingDirectory = directory;
  if (!ExpandSettingValue(kWorkingDirectoryKey, application.workingDirectory)) return false;
  if (observer) {
    observer->SettingRead(kApplicationSection, kWorkingDirectoryKey, directory,
                          SettingValue::Text(application.workingDirectory));
  }
  return true;
}

bool CJavaLauncher::PrepareApplication() {
  if (!ReadApplicationSettings()) return false;
  // Before any window, the splash's included, so that every window groups under it.
  if (!application.appUserModelId.IsEmpty()) {
    platform::SetTaskbarIdentity(application.appUserModelId);
  }
  if (!application.singleInstance.IsEmpty() || application.restartExitCode != 0) {
    if (!platform::GetCurrentFolder(application.startFolder)) application.startFolder.Empty();
  }
  if (!application.workingDirectory.IsEmpty()) {
    long error = 0;
    if (!platform::SetCurrentFolder(application.workingDirectory.GetString(), error)) {
      ReportErrorFormat(messageOwner, "Cannot use the working directory %s (error %d).\n",
                        application.workingDirectory.GetString(), static_cast<int>(error));
      return false;
    }
  }
  if (!ClaimSingleInstance()) return false;
  return application.handedOver || PlanRestart();
}

bool CJavaLauncher::RestartForExitCode(int code, const CString& startFolder,
                                       CInstanceReceiver* receiver) {
  CString carried;
  platform::ReadEnvironmentVariable(kRestartsVariable, carried);
  CString next;
  if (!NextRestartRecord(carried, static_cast<uint32_t>(platform::MonotonicMilliseconds()), next)) {
    platform::WriteStandardError(FormatMessageText(
        "Not restarting after exit code %d: 5 restarts within 60 seconds.\n", nullptr, code));
    LogApplicationNote("not restarting: 5 restarts within 60 seconds");
    return false;
  }
  // The new process must find the name free, or it would hand its arguments to this one.
  if (receiver) receiver->Release();
  if (!platform::StartSameExecutable(startFolder.GetString(), kRestartsVariable,
                                     next.GetString())) {
    platform::WriteStandardError(
        FormatMessageText("Could not restart after exit code %d.\n", nullptr, code));
    LogApplicationNote("the restart could not be started");
    return false;
  }
  LogApplicationNote("restarted: a new process started");
  return true;
}

// On the thread that called System.exit. The process ends here with 0 once the new one has
// started; otherwise the VM ends it with the application's code.
void CJavaLauncher::OnVmExit(int code, void* context) {
  const RestartPlan* plan = static_cast<const RestartPlan*>(context);
  if (code != plan->exitCode) return;
  if (RestartForExitCode(code, plan->startFolder, plan->receiver)) {
    std::fflush(nullptr);
    platform::EndProcess(0);
  }
}

bool CJavaLauncher::PlanRestart() {
  if (application.restartExitCode == 0) return true;
  // Never deleted: the VM's exit hook may read it at any moment until the process ends.
  RestartPlan* plan =
      new RestartPlan{application.restartExitCode, application.startFolder, instanceReceiver};
  AddVmExitListener(OnVmExit, plan);
  return true;
}
