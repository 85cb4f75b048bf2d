// The launcher's failure reports: one message, owned by the splash window when there is one.
#include "launcher/error_report.h"

#include "base/format.h"

const char kComErrorFormat[] = "COM error: %s (errno = %d).\n";
const char kWindowsExceptionFormat[] = "Windows exception: %s (errno = %d).\n";
const char kJniExceptionFormat[] = "JNI exception: %s.\n";

void ReportError(platform::WindowHandle owner, const CString& text) {
  platform::ShowErrorBox(owner, text);
}

void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text) {
  platform::ShowErrorBox(owner, FormatMessageText(format, text));
}

void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text,
                       int number) {
  platform::ShowErrorBox(owner, FormatMessageText(format, text, number));
}
