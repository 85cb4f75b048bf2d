// The launcher's failure reports: one message, owned by the splash window when there is one.
#include "launcher/error_report.h"

#include "base/format.h"

// Each format takes the text first and, where it has an errno, the number second, the order in
// which ReportErrorFormat passes them.
const char kComErrorFormat[] = "COM error: %s (errno = %d).\n";
const char kWindowsExceptionFormat[] = "Windows exception: %s (errno = %d).\n";
const char kJniExceptionFormat[] = "JNI exception: %s.\n";
const char kJvmLoadFailedFormat[] = "Failed to load Java VM library: %s (errno = %d).\n";

namespace {

// Zero-initialised, so the launcher builds nothing for it at start-up.
ErrorCapture g_capture = nullptr;
void* g_captureContext = nullptr;
ErrorCapture g_listener = nullptr;
void* g_listenerContext = nullptr;

}  // namespace

// Only one capture is held at a time: a later call replaces the earlier one, and a null capture
// sends reports to the error box again.
void CaptureErrorReports(ErrorCapture capture, void* context) {
  g_capture = capture;
  g_captureContext = context;
}

void ListenToErrorReports(ErrorCapture listener, void* context) {
  g_listener = listener;
  g_listenerContext = context;
}

// The listener hears every report, even a captured one; a capture then takes the box's place, so
// nothing is shown on screen.
void ReportError(platform::WindowHandle owner, const CString& text) {
  if (g_listener) g_listener(text, g_listenerContext);
  if (g_capture) {
    g_capture(text, g_captureContext);
    return;
  }
  platform::ShowErrorBox(owner, text);
}

void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text) {
  ReportError(owner, FormatMessageText(format, text));
}

// The number fills the second placeholder, as in the %d of kComErrorFormat.
void ReportErrorFormat(platform::WindowHandle owner, const char* format, const char* text,
                       int number) {
  ReportError(owner, FormatMessageText(format, text, number));
}
