// Creating the VM with the user's options, and again without them when the VM refuses them, so
// that a bad line in a file the user (or the application) wrote never stops the application.
#include <cstring>

#include "launcher/error_report.h"
#include "launcher/java_launcher.h"
#include "vm/vm_hooks.h"

namespace {

const char kClassPathOption[] = "-Djava.class.path=";

}  // namespace

// HotSpot keeps the system properties of a refused creation, and on the second one the
// properties it defines itself come twice: the application reads the empty java.class.path and
// its classes are not found (measured: OpenJDK 17, Temurin 25). The class path is put back into
// the property and into the application class loader, through the method both (Java 8's and
// later ones) keep for agents. A VM that reports the class path as given needs nothing.
bool CJavaLauncher::RestoreClassPathAfterRetry() {
  JNIEnv* env = jniEnv;
  const CString& option = vmOptions[0];
  const int prefix = static_cast<int>(sizeof kClassPathOption - 1);
  if (std::strncmp(option.GetString(), kClassPathOption, static_cast<size_t>(prefix)) != 0) {
    return true;
  }
  jclass system = env->FindClass("java/lang/System");
  jmethodID getProperty = system ? env->GetStaticMethodID(system, "getProperty",
                                                          "(Ljava/lang/String;)Ljava/lang/String;")
                                 : nullptr;
  if (!getProperty) return false;
  jstring key = env->NewStringUTF("java.class.path");
  jstring classPath = NewJavaString(option.Mid(prefix));
  if (!key || !classPath) return false;
  jobject current = env->CallStaticObjectMethod(system, getProperty, key);
  if (env->ExceptionCheck()) return false;
  if (!current) return true;
  jclass stringClass = env->GetObjectClass(classPath);
  jmethodID equals = env->GetMethodID(stringClass, "equals", "(Ljava/lang/Object;)Z");
  if (!equals) return false;
  if (env->CallBooleanMethod(classPath, equals, current)) return true;

  jmethodID setProperty = env->GetStaticMethodID(
      system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
  if (!setProperty) return false;
  env->CallStaticObjectMethod(system, setProperty, key, classPath);
  if (env->ExceptionCheck()) return false;
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  jmethodID getLoader = loaderClass ? env->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                                             "()Ljava/lang/ClassLoader;")
                                    : nullptr;
  jobject loader = getLoader ? env->CallStaticObjectMethod(loaderClass, getLoader) : nullptr;
  if (!loader) return false;
  jmethodID append = env->GetMethodID(
      env->GetObjectClass(loader), "appendToClassPathForInstrumentation", "(Ljava/lang/String;)V");
  if (!append) return false;
  env->CallVoidMethod(loader, append, classPath);
  return !env->ExceptionCheck();
}

bool CJavaLauncher::CreateVMWithUserOptions() {
  // Should the VM end the process itself (a heap it cannot reserve), there is no second try:
  // the message it shows names the file.
  creationAbortNote =
      CString("The likely cause is an option in the user options file ") + userOptions.path + ".\n";
  CString vmSaid;
  const bool created = TryCreateVM(vmOptions, vmSaid);
  creationAbortNote.Empty();
  if (created) return true;

  // A refusal returns (an unknown option, a value out of range), and HotSpot takes a second
  // creation after one that failed this way (measured: OpenJDK 17, Temurin 25).
  CStringArray vendorOptions;
  for (int i = 0; i < vmOptions.GetSize(); ++i) {
    if (i < userOptions.first || i >= userOptions.first + userOptions.count) {
      vendorOptions.Add(vmOptions[i]);
    }
  }
  CString retrySaid;
  if (!TryCreateVM(vendorOptions, retrySaid)) {
    ReportError(messageOwner, CreationFailedMessage(retrySaid));
    return false;
  }
  vmOptions = vendorOptions;
  userOptions.count = 0;
  if (!RestoreClassPathAfterRetry()) {
    if (jniEnv->ExceptionCheck()) jniEnv->ExceptionDescribe();
    ReportError(messageOwner, CreationFailedMessage(retrySaid));
    return false;
  }
  // Once, before main: the application then runs on the vendor's options.
  ReportError(messageOwner,
              AppendVmWords(CString("The Java VM did not accept the options in the user options "
                                    "file ") +
                                userOptions.path + ", so the application starts without them.\n",
                            vmSaid));
  return true;
}
