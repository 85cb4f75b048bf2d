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
#include "settings/user_options.h"

class CSplashScreenWindow;
class CLaunchObserver;
struct StartupCachePlan;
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
  // Puts the settings' "Main Arguments" in front of the command line's arguments.
  bool ReadMainArguments(const CString& settingsFile);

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
  // Expands the tokens a settings value of `key` may use ($APPDIR, the user's folders,
  // environment variables: settings/setting_tokens.h), asking only for those it uses; false
  // (reported, naming the key and the token) when something it names cannot be had. Every key
  // that takes a path or options goes through here.
  bool ExpandSettingValue(const char* key, CString& value) const;
  // The VM options that depend on the chosen runtime, added once it is known (after LocateJre).
  bool CompleteVmOptions();
  // Its parts (settings/user_options.cpp), each reading its own key of `settingsFile`.
  bool AddHeapShareOption(const CString& settingsFile);
  bool AddVersionedVmParameters(const CString& settingsFile);
  bool AddUserOptions(const CString& settingsFile);
  CString DescribeRequiredVersion() const;
  // The start-up cache (vm/startup_cache.cpp): what the key asks for with this runtime and class
  // path. `act`: make the folder, take the lock, settle and clean; without it nothing is touched
  // and the options are those a launch holding the lock would pass.
  bool PlanStartupCache(bool act, StartupCachePlan& plan);
  // The cache's options added last; with startupCacheActs false the folder is only looked at.
  bool AddStartupCacheOptions();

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
  // CreateVM when the user's options file gave options: should the VM refuse them, it is created
  // again without them and the user is told once (vm/user_options_retry.cpp).
  bool CreateVMWithUserOptions();
  bool RestoreClassPathAfterRetry();
  bool InvokeMain();
  // Shows what `thrown` (out of main, already described on standard error) is, in the flavours
  // that show boxes, unless the settings turn it off (vm/exception_report.cpp).
  void ReportMainException(jthrowable thrown);
  jstring NewJavaString(const CString& text);
  jobjectArray NewJavaStringArray(const CStringArray& list);

  // Splash screen (splash/splash_window.cpp).
  // The splash's settings: the bitmap's path (tokens expanded; empty: no splash), the shadow, and
  // the wait in milliseconds (read only with a bitmap). False (reported) when a token fails.
  bool ReadSplashSettings(CString& bitmapPath, bool& shadow, long& waitMs) const;
  bool ShowSplash();
  // main is about to be called (the splash's wait, when one is set, starts).
  void OnMainCalled();
  // main has returned or thrown (a splash that waits closes at once after a throw).
  void OnMainReturned(bool threw);
  // Whether the splash stays up while DestroyJavaVM waits for the application's last thread.
  bool SplashWaitsOnApplication() const;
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
  // The user's options file and where its options sit in vmOptions.
  UserOptions userOptions;
  // Said after the fixed text when the VM ends the process during creation: the likely cause.
  CString creationAbortNote;
  // False: the start-up cache is planned without touching its folder (the diagnostic tool).
  bool startupCacheActs = true;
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
// `note`, when given, follows the fixed text (the likely cause).
CString CreationFailedMessage(const CString& vmSaid, const CString& note = CString());

// The whole launch: start-up, the stages, the teardown. Returns the process exit code (0 or -1).
int LaunchApplication();
