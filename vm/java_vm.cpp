// Loading the JVM library and creating the VM with the class path and the VM parameters.
#include <vector>

#include "base/format.h"
#include "launcher/error_report.h"
#include "launcher/java_launcher.h"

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

bool CJavaLauncher::CreateVM() {
  jint result;
  {
    std::vector<JavaVMOption> options(static_cast<size_t>(vmOptions.GetSize()));
    for (int i = 0; i < vmOptions.GetSize(); ++i) {
      options[static_cast<size_t>(i)].optionString = const_cast<char*>(vmOptions[i].GetString());
      options[static_cast<size_t>(i)].extraInfo = nullptr;
    }
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_2;
    args.nOptions = static_cast<jint>(options.size());
    args.options = options.data();
    args.ignoreUnrecognized = JNI_FALSE;
    result = createJavaVM(&javaVM, reinterpret_cast<void**>(&jniEnv), &args);
  }
  if (result != 0) {
    // A failed creation leaves nothing to destroy.
    javaVM = nullptr;
    jniEnv = nullptr;
    ReportErrorFormat(messageOwner, kJniExceptionFormat, "failed to create the Java VM");
    return false;
  }
  return true;
}
