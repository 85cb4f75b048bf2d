// The [Application] section: how the launched application lives on the desktop (one instance,
// its taskbar identity, a restart on request, its working folder). Every key is off when absent.
#pragma once

#include <cstdint>

#include "base/cstring.h"

extern const char kApplicationSection[];
extern const char kSingleInstanceKey[];
extern const char kInstanceHandlerKey[];
extern const char kAppUserModelIdKey[];
extern const char kRestartExitCodeKey[];
extern const char kWorkingDirectoryKey[];

// The environment variable that carries earlier restarts to the new process.
extern const char kRestartsVariable[];
// At most this many restarts within the window; past that the exit code is passed on.
constexpr int kMaximumRestarts = 5;
constexpr uint32_t kRestartWindowMs = 60000;

struct ApplicationSettings {
  CString singleInstance;    // the instance name; empty: any number of instances
  CString instanceHandler;   // "<class>.<method>"; empty: the window comes to the front
  CString appUserModelId;    // empty: the system's default identity
  int restartExitCode = 0;   // 1..255; 0: no restart
  CString workingDirectory;  // expanded; empty: the current folder is left alone
  // The current folder the launch was started in, before Working Directory: handed to the first
  // instance, and where a restart starts.
  CString startFolder;
  // This launch handed its arguments to the first instance and ends without a VM.
  bool handedOver = false;
};

// "Restart Exit Code" as written: a number 1..255, else 0 (none).
int ParseRestartExitCode(const CString& text);

// The restarts carried in `carried` (the times, in milliseconds of a system-wide clock, of the
// earlier restarts, separated by commas) that lie within the window before `now`, followed by
// `now`, into `next`. False when kMaximumRestarts of them lie within the window already.
bool NextRestartRecord(const CString& carried, uint32_t now, CString& next);
