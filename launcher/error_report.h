// The one way the launcher tells the user that a launch failed: a modal error box, owned by the
// splash window while one is shown.
#pragma once

#include "base/cstring.h"
#include "platform/platform.h"

// Category formats shared by several stages.
extern const char kComErrorFormat[];
extern const char kWindowsExceptionFormat[];
extern const char kJniExceptionFormat[];

extern const char kJvmLoadFailedFormat[];

// Sends every report to `capture` instead of the screen (null: the screen again). For the
// diagnostic tool, which tells what the launcher would show.
using ErrorCapture = void (*)(const CString& text, void* context);
void CaptureErrorReports(ErrorCapture capture, void* context);

// Tells `listener` every report as well, before it is shown or captured (the launch log).
void ListenToErrorReports(ErrorCapture listener, void* context);

void ReportError(platform::WindowHandle owner, const CString& text);
void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text);
void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text,
                       int number);
