// The launcher object: every setting, path and handle of one launch, and the fixed order of the
// launch stages. Each stage's operations are defined in the folder of its subsystem (settings/,
// jre/, vm/, splash/); this header is the one place that lists them.
#pragma once

#include <jni.h>

#include "base/cstring.h"
#include "base/string_array.h"
#include "launcher/application.h"
#include "platform/platform.h"
#include "settings/jre_version.h"

class CSplashScreenWindow;
class CLaunchObserver;
class CInstanceReceiver;
struct JreEntry;
class CJreEntryArray;
namespace platform {
class RegisteredRuntimeList;
}

using CreateJavaVMFunction = jint(JNICALL*)(JavaVM**, void**, void*);

class CJavaLauncher {
 public:
  CJavaLauncher();
  ~CJavaLauncher();
  CJavaLauncher(const CJavaLauncher&) = delete;
  CJavaLauncher& operator=(const CJavaLauncher&) = delete;

  // Process services around the launch; the two failures are reported here.
  static bool StartUp();
  static void ShutDown();

  bool Prepare();
  int Run();
  void DestroyVM();

  // Argument lists (launcher/arguments.cpp).
  void ParseCommandLine();
  bool IsSplashSuppressed() const;

  // Settings file (settings/settings_file.cpp).
  bool GetModulePath(CString& path) const;
  // Makes the stages take `path` as the executable's path instead of asking the system: the
  // diagnostic tool examines another executable.
  void SetModulePath(const CString& path) { modulePath_ = path; }
  bool GetSettingsFilePath(CString& path) const;
  // The settings file's path for a stage that reads it, reported to the observer.
  bool OpenSettings(CString& file) const;
  bool ReadSettings();
  // The keys of failure reports and the launch log (settings/diagnostics_settings.cpp).
  bool ReadDiagnosticsSettings(const CString& file);
  // Replaces "$APPDIR" in a settings value by the launcher's folder; asks for the folder only
  // when the value uses it. False (reported) when the folder cannot be had.
  bool ExpandAppDirIn(CString& value) const;
  // Expands what a settings value of `key` may name (the launcher's folder, today); false
  // (reported, naming the key) when something it names cannot be had. Every key that takes a path
  // or options goes through here.
  bool ExpandSettingValue(const char* key, CString& value) const;
  // The VM options that depend on the chosen runtime, added once it is known (after LocateJre).
  bool CompleteVmOptions();
  CString DescribeRequiredVersion() const;

  // Desktop integration (launcher/application.cpp, launcher/single_instance.cpp): the
  // [Application] section applied before the splash; a later launch of a single instance hands
  // over its arguments there and ends.
  bool PrepareApplication();
  // Reads the section (reported to the observer) without acting on it: the diagnostic tool.
  bool ReadApplicationSettings();
  bool ClaimSingleInstance();
  // Registers the restart with the VM's exit hook when an exit code asks for one.
  bool PlanRestart();
  // Starts this executable anew for exit code `code`; false (said on standard error) when the
  // limit is reached or the start failed, and then the exit code is passed on.
  static bool RestartForExitCode(int code, const CString& startFolder, CInstanceReceiver* receiver);
  static void OnVmExit(int code, void* context);

  // JRE location (jre/jre_location.cpp, jre/registered_jre.cpp).
  bool LocateJre();
  bool FindPrivateJre(CString& home) const;
  bool GetModuleDirectory(CString& directory) const;
  // `version`, when given, receives the chosen runtime's version as it is registered.
  bool FindRegisteredJre(CString& home, JreVersion* version = nullptr) const;
  // One source's usable runtimes in range, in listing order; each listed runtime is reported to
  // the observer with its verdicts.
  void ListJreCandidates(const platform::RegisteredRuntimeList& list, int source,
                         CJreEntryArray& candidates) const;
  bool ChooseJre(CJreEntryArray& candidates, CString& home) const;

  // VM host (vm/java_vm.cpp, vm/main_invocation.cpp).
  bool LoadJvmLibrary();
  // Creates the VM with the hooks and `options`; on failure (reported by no one) `vmSaid` holds
  // what the VM printed, for the caller's message. Should the VM end the process instead, the
  // failure message is shown first.
  bool TryCreateVM(const CStringArray& options, CString& vmSaid);
  // TryCreateVM with the launch's options; a failure is reported with what the VM said.
  bool CreateVM();
  bool InvokeMain();
  // Shows what `thrown` (out of main, already described on standard error) is, in the flavours
  // that show boxes, unless the settings turn it off (vm/exception_report.cpp).
  void ReportMainException(jthrowable thrown);
  jstring NewJavaString(const CString& text);
  jobjectArray NewJavaStringArray(const CStringArray& list);

  // Splash screen (splash/splash_window.cpp).
  // The splash's settings: the bitmap's path ($APPDIR expanded; empty: no splash), the shadow, and
  // the wait in milliseconds (read only with a bitmap). False (reported) when $APPDIR fails.
  bool ReadSplashSettings(CString& bitmapPath, bool& shadow, long& waitMs) const;
  bool ShowSplash();
  // main is about to be called (the splash's wait, when one is set, starts).
  void OnMainCalled();
  void DestroySplash();

  // Fields, in declaration order; each is written by one stage only, before the stages that read
  // it.
  CString jvmPath;
  JavaVM* javaVM = nullptr;
  JNIEnv* jniEnv = nullptr;
  CString mainClass;
  JreVersion minVersion;
  JreVersion maxVersion;
  CStringArray arguments;
  CSplashScreenWindow* splash = nullptr;
  platform::WindowHandle messageOwner = nullptr;
  CStringArray vmOptions;
  CStringArray preferredVersions;
  CString jrePath;
  // The chosen runtime's version: as registered, else from its home's `release` file; no
  // components when neither tells.
  JreVersion runtimeVersion;
  CreateJavaVMFunction createJavaVM = nullptr;
  // [Display] Show Exceptions: whether an exception out of main is shown in a box.
  bool showExceptions = true;
  // Told what the stages probe and decide; null in the launcher.
  CLaunchObserver* observer = nullptr;
  ApplicationSettings application;
  // The first instance's receiver of later launches; null without a single-instance name.
  CInstanceReceiver* instanceReceiver = nullptr;

 private:
  CString modulePath_;  // empty: ask the system
  // How native strings become Java strings; resolved on first use (vm/main_invocation.cpp).
  bool ResolveStringDecoding();
  bool stringDecodingResolved_ = false;
  jclass stringClass_ = nullptr;
  jmethodID stringFromBytes_ = nullptr;
  jmethodID stringFromBytesAndCharset_ = nullptr;
  jobject nativeCharset_ = nullptr;
  // The pieces of the exception message (vm/exception_report.cpp).
  bool NativeText(jstring text, CString& native);
  bool DescribeObject(jobject object, jmethodID toString, CString& text);
  bool DescribeMainException(jthrowable thrown, CString& text);
};

// The message of a failed creation: the fixed text, then what the VM said (vm/java_vm.cpp).
CString CreationFailedMessage(const CString& vmSaid);

// The whole launch: start-up, the stages, the teardown. Returns the process exit code (0 or -1).
int LaunchApplication();
