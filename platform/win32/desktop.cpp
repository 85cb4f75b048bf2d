// Desktop integration on Windows: the current folder, the environment, the taskbar identity,
// starting this executable again, the foreground.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// With its terminating zero. A vector, not a wide string: that would link the C++ library's
// wide-string code (35 KB) into the launcher.
std::vector<wchar_t> Wide(const CString& text, UINT codePage) {
  const int length =
      MultiByteToWideChar(codePage, 0, text.GetString(), text.GetLength(), nullptr, 0);
  std::vector<wchar_t> wide(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
  if (length > 0) {
    MultiByteToWideChar(codePage, 0, text.GetString(), text.GetLength(), wide.data(), length);
  }
  return wide;
}

}  // namespace

bool GetCurrentFolder(CString& folder) {
  for (DWORD size = MAX_PATH;;) {
    char* buffer = folder.GetBuffer(static_cast<int>(size));
    const DWORD length = GetCurrentDirectoryA(size, buffer);
    if (length == 0) {
      folder.ReleaseBuffer(0);
      return false;
    }
    if (length < size) {
      folder.ReleaseBuffer(static_cast<int>(length));
      return true;
    }
    size = length + 1;  // the size needed, terminating zero included
  }
}

bool SetCurrentFolder(const char* folder, long& error) {
  if (SetCurrentDirectoryA(folder)) return true;
  error = static_cast<long>(GetLastError());
  return false;
}

// Looked up at run time: the call exists from Windows 7 on, and the launcher starts on older
// systems too.
void SetTaskbarIdentity(const CString& id) {
  using SetIdFunction = HRESULT(WINAPI*)(PCWSTR);
  HMODULE shell = LoadLibraryA("shell32.dll");
  if (!shell) return;
  SetIdFunction setId = reinterpret_cast<SetIdFunction>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
  if (setId) setId(Wide(id, CP_ACP).data());
}

bool StartSameExecutable(const char* folder, const char* name, const char* value) {
  std::vector<wchar_t> executable(32768);
  const DWORD length =
      GetModuleFileNameW(nullptr, executable.data(), static_cast<DWORD>(executable.size()));
  if (length == 0 || length >= executable.size()) return false;
  // The command line exactly as this process got it, program name included.
  const wchar_t* given = GetCommandLineW();
  std::vector<wchar_t> commandLine(given, given + lstrlenW(given) + 1);
  // Inherited by the new process; this one is about to end.
  if (!SetEnvironmentVariableA(name, value)) return false;
  const std::vector<wchar_t> wideFolder = Wide(CString(folder), CP_ACP);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  // The same standard handles: a console flavour's output stays where it was going.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    if (handle && handle != INVALID_HANDLE_VALUE) {
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(executable.data(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      wideFolder.size() > 1 ? wideFolder.data() : nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::string NativeToUtf8(const CString& text) {
  const std::vector<wchar_t> wide = Wide(text, CP_ACP);
  const int wideLength = static_cast<int>(wide.size()) - 1;
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, &utf8[0], length, nullptr, nullptr);
  }
  return utf8;
}

void SleepMilliseconds(long ms) { Sleep(static_cast<DWORD>(ms)); }

// Without the libraries' detach notifications: called from the VM's exit hook on one of its
// threads, where ExitProcess could wait on a lock that another of the VM's threads holds.
void EndProcess(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));  // not reached
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

void AllowForegroundTo(unsigned long processId) {
  AllowSetForegroundWindow(static_cast<DWORD>(processId));
}

namespace {

BOOL CALLBACK FindFirstVisible(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window) || GetWindow(window, GW_OWNER)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

}  // namespace

bool BringApplicationWindowToFront() {
  HWND window = nullptr;
  EnumWindows(FindFirstVisible, reinterpret_cast<LPARAM>(&window));
  if (!window) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
  return true;
}

}  // namespace platform
