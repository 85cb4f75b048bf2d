// The launch log: one record per launch appended, as the launch goes, to the file that the
// environment variable JLAUNCH_LOG or [Diagnostics] Log File names. Without either, every call
// here is one pointer test.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"

class CJavaLauncher;

// Opens the log when one is named (the variable wins over the key) and makes its recorder the
// launcher's observer; the launch goes on the same whatever happens to the log.
void StartLaunchLog(CJavaLauncher& launcher);
bool LaunchLogOpen();

// The record so far and the options, written out before JNI_CreateJavaVM.
void LogVmCreation(const CStringArray& options);
void LogVmCreated(bool created, const CString& vmSaid);
// Written out before main is called.
void LogMainCalled(const CString& mainClass);
void LogMainThrew(const CString& description);
// The VM ends the process during its creation; the launcher ends it with `exitCode`.
void LogVmAbort(int exitCode);
void LogLaunchEnd(int exitCode);
// A decision of the desktop integration, in words (a later launch handed over, arguments dropped
// for want of a handler, a restart or its refusal); from any thread.
void LogApplicationNote(const CString& text);
