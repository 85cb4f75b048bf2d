// The Invocation API's hooks given to the VM as it is created: what it prints, its exit and its
// abort; what it printed while being created is kept for the failure message.
#pragma once

#include <jni.h>

#include <vector>

#include "base/cstring.h"

// Most of what the VM prints while being created that is kept; the rest is only passed on.
constexpr int kVmSaidLimit = 8192;

// Told the exit code when the VM exits the process (System.exit, Runtime.halt), on the thread
// that exits, in the order of registration, before the VM ends the process. Listeners are
// registered from the main thread before the VM is created and stay for the life of the process;
// room is made for a handful (registrations past it are dropped).
using VmExitListener = void (*)(int code, void* context);
void AddVmExitListener(VmExitListener listener, void* context);

// Called when the VM gives up during its creation and is about to end the process itself (a
// heap it cannot reserve): `vmSaid` is what it printed. The process then ends with -1.
using VmCreationAbortHandler = void (*)(const CString& vmSaid, void* context);

// Appends the "vfprintf", "exit" and "abort" options (their extraInfo is the hook function).
void AppendVmHookOptions(std::vector<JavaVMOption>& options);
// Brackets JNI_CreateJavaVM: between the two calls what the VM prints is kept as well as passed
// on, and an abort is answered by `onAbort`. EndVmCreation gives back what was kept.
void BeginVmCreation(VmCreationAbortHandler onAbort, void* context);
void EndVmCreation(CString& vmSaid);

// `message` followed by a blank line and what the VM said, trimmed and cut to its first lines;
// `message` alone when the VM said nothing.
CString AppendVmWords(const CString& message, const CString& vmSaid);
