// Loading the JVM library and creating the VM with the class path and the VM parameters.
#include <vector>

#include "base/format.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_log.h"
#include "vm/vm_hooks.h"

namespace {

const char kCannotFindCreateJavaVM[] = "cannot find CreateJavaVM JNI";

}  // namespace

bool CJavaLauncher::LoadJvmLibrary() {
  long error = 0;
  CString reason;
  platform::LibraryHandle library = platform::OpenLibrary(jvmPath.GetString(), error, reason);
  if (!library) {
    CString text =
        FormatMessageText(kJvmLoadFailedFormat, jvmPath.GetString(), static_cast<int>(error));
    // Where the loader tells why, say it on a line of its own.
    if (!reason.IsEmpty()) text += reason + "\n";
    ReportError(messageOwner, text);
    return false;
  }
  createJavaVM = reinterpret_cast<CreateJavaVMFunction>(
      platform::FindLibrarySymbol(library, "JNI_CreateJavaVM", error));
  if (!createJavaVM) {
    ReportErrorFormat(messageOwner, kWindowsExceptionFormat, kCannotFindCreateJavaVM,
                      static_cast<int>(error));
    return false;
  }
  // Required of a JVM library, though the launcher never calls it.
  if (!platform::FindLibrarySymbol(library, "JNI_GetDefaultJavaVMInitArgs", error)) {
    ReportErrorFormat(messageOwner, kWindowsExceptionFormat, kCannotFindCreateJavaVM,
                      static_cast<int>(error));
    return false;
  }
  // The library stays loaded for the life of the process.
  return true;
}

namespace {

// The VM ends the process during creation: the failure message is shown first.
void ShowCreationAbort(const CString& vmSaid, void* context) {
  const CJavaLauncher* launcher = static_cast<const CJavaLauncher*>(context);
  LogVmCreated(false, vmSaid);
  ReportError(launcher->messageOwner, CreationFailedMessage(vmSaid));
  LogVmAbort(-1);
}

}  // namespace

CString CreationFailedMessage(const CString& vmSaid) {
  return AppendVmWords(FormatMessageText(kJniExceptionFormat, "failed to create the Java VM"),
                       vmSaid);
}

bool CJavaLauncher::TryCreateVM(const CStringArray& options, CString& vmSaid) {
  jint result;
  {
    std::vector<JavaVMOption> vmOptionList;
    vmOptionList.reserve(static_cast<size_t>(options.GetSize()) + 3);
    AppendVmHookOptions(vmOptionList);
    for (int i = 0; i < options.GetSize(); ++i) {
      vmOptionList.push_back(JavaVMOption{const_cast<char*>(options[i].GetString()), nullptr});
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(vmOptionList.size());
    args.options = vmOptionList.data();
    args.ignoreUnrecognized = JNI_FALSE;
    LogVmCreation(options);
    BeginVmCreation(&ShowCreationAbort, this);
    result = createJavaVM(&javaVM, reinterpret_cast<void**>(&jniEnv), &args);
    EndVmCreation(vmSaid);
    LogVmCreated(result == 0, vmSaid);
  }
  if (result != 0) {
    // A failed creation leaves nothing to destroy.
    javaVM = nullptr;
    jniEnv = nullptr;
    return false;
  }
  return true;
}

bool CJavaLauncher::CreateVM() {
  CString vmSaid;
  if (TryCreateVM(vmOptions, vmSaid)) return true;
  ReportError(messageOwner, CreationFailedMessage(vmSaid));
  return false;
}
