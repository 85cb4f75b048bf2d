// Error reports as message boxes, or as text on standard error for the console executables.
#include <windows.h>

#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

ErrorOutput g_errorOutput = ErrorOutput::kErrorBox;

}  // namespace

void WriteStandardError(const CString& text) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  CString line = text;
  if (line.GetLength() == 0 || line[line.GetLength() - 1] != '\n') line += '\n';
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows bytes in its own code page, which is seldom the ANSI one: wide text reads
    // the same whatever that page is.
    const int length =
        MultiByteToWideChar(CP_ACP, 0, line.GetString(), line.GetLength(), nullptr, 0);
    if (length > 0) {
      std::vector<wchar_t> wide(static_cast<size_t>(length));
      MultiByteToWideChar(CP_ACP, 0, line.GetString(), line.GetLength(), wide.data(), length);
      DWORD written = 0;
      WriteConsoleW(handle, wide.data(), static_cast<DWORD>(length), &written, nullptr);
      return;
    }
  }
  // A file or a pipe gets the bytes as they are, in the ANSI code page like all our text.
  const char* p = line.GetString();
  DWORD left = static_cast<DWORD>(line.GetLength());
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, p, left, &written, nullptr) || written == 0) return;
    p += written;
    left -= written;
  }
}

void SetErrorOutput(ErrorOutput output) { g_errorOutput = output; }

bool ErrorBoxesShown() { return g_errorOutput == ErrorOutput::kErrorBox; }

void ShowErrorBox(WindowHandle owner, const CString& text) {
  if (g_errorOutput == ErrorOutput::kStandardError) {
    WriteStandardError(text);
    return;
  }
  // No caption: the system's default one shows.
  MessageBoxA(static_cast<HWND>(owner), text.GetString(), nullptr, MB_ICONERROR);
}

}  // namespace platform
