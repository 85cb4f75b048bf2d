// The one way the launcher tells the user that a launch failed: a modal error box, owned by the
// splash window while one is shown.
#pragma once

#include "base/cstring.h"
#include "platform/platform.h"

// Category formats shared by several stages.
extern const char kComErrorFormat[];
extern const char kWindowsExceptionFormat[];
extern const char kJniExceptionFormat[];

void ReportError(platform::WindowHandle owner, const CString& text);
void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text);
void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text,
                       int number);
