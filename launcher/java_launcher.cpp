// The launch sequence: start-up, the stages in their fixed order, and the teardown in every
// outcome.
#include "launcher/java_launcher.h"

#include "launcher/error_report.h"
#include "launcher/launch_log.h"

CJavaLauncher::CJavaLauncher() = default;

CJavaLauncher::~CJavaLauncher() {
  // The splash goes first so that it disappears before DestroyJavaVM waits for the application's
  // remaining threads; one that waits for the application's window stays while they run, and
  // goes when the last has ended, so that it never keeps the process alive. The strings and lists
  // are released by their own destructors afterwards.
  if (!SplashWaitsOnApplication()) DestroySplash();
  DestroyVM();
  DestroySplash();
}

bool CJavaLauncher::StartUp() {
  platform::SetDefaultThreadLocale();
  const long comResult = platform::InitializeCom();
  if (comResult < 0) {
    ReportErrorFormat(nullptr, kComErrorFormat, "failed to initialize",
                      static_cast<int>(comResult));
    return false;
  }
  platform::InitializeCommonControls();
  const long moduleResult = platform::InitializeWindowModule();
  if (moduleResult < 0) {
    ReportErrorFormat(nullptr, kComErrorFormat, "failed to initialize module",
                      static_cast<int>(moduleResult));
    return false;
  }
  return true;
}

void CJavaLauncher::ShutDown() {
  // Both are harmless when their initialisation failed or never ran.
  platform::TerminateWindowModule();
  platform::UninitializeCom();
}

bool CJavaLauncher::Prepare() {
  ParseCommandLine();
  StartLaunchLog(*this);
  // Before the splash: a later launch of a single instance shows nothing and loads no VM.
  if (!PrepareApplication()) return false;
  if (application.handedOver) return true;
  if (!IsSplashSuppressed() && !ShowSplash()) return false;
  if (!ReadSettings()) return false;
  return LocateJre() && CompleteVmOptions();
}

int CJavaLauncher::Run() {
  if (application.handedOver) return 0;
  if (!LoadJvmLibrary()) return -1;
  if (!CreateVM()) return -1;
  return InvokeMain() ? 0 : -1;
}

void CJavaLauncher::DestroyVM() {
  // Returns only when the application's last non-daemon thread has ended; the result changes
  // nothing, since the exit code is fixed by then.
  if (javaVM) javaVM->DestroyJavaVM();
}

int LaunchApplication() {
  int exitCode = -1;
  {
    CJavaLauncher launcher;
    if (CJavaLauncher::StartUp() && launcher.Prepare()) exitCode = launcher.Run();
  }
  CJavaLauncher::ShutDown();
  LogLaunchEnd(exitCode);
  return exitCode;
}
