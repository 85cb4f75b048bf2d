// The launch log's needs on Windows: appending to a file whose folders may not exist yet, the
// local time, and the environment variable that names a log.
#include <windows.h>

#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// Creates every missing folder above the file `path` names; the last one's failure shows when the
// file is opened. A drive ("C:") or a server share's first parts are never created.
void CreateParentFolders(const CString& path) {
  for (int at = 0; at < path.GetLength(); ++at) {
    if (path[at] != '\\' && path[at] != '/') continue;
    if (at == 0 || path[at - 1] == ':' || path[at - 1] == '\\' || path[at - 1] == '/') continue;
    const CString folder = path.Left(at);
    if (!CreateDirectoryA(folder.GetString(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED) {
      return;
    }
  }
}

HANDLE OpenForAppending(const char* path) {
  return CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool AppendToFile(const char* path, const char* bytes, int length) {
  HANDLE file = OpenForAppending(path);
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
    CreateParentFolders(path);
    file = OpenForAppending(path);
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, static_cast<DWORD>(length), &written, nullptr) &&
                  written == static_cast<DWORD>(length);
  return CloseHandle(file) && ok;
}

CString LocalTimeText() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  const unsigned parts[] = {local.wYear, local.wMonth,  local.wDay,
                            local.wHour, local.wMinute, local.wSecond};
  // "YYYY-MM-DD hh:mm:ss", without a printf.
  char text[20];
  int at = 0;
  for (int i = 0; i < 6; ++i) {
    const int width = i == 0 ? 4 : 2;
    for (int digit = width - 1; digit >= 0; --digit) {
      unsigned value = parts[i];
      for (int k = 0; k < digit; ++k) value /= 10;
      text[at++] = static_cast<char>('0' + value % 10);
    }
    if (i < 5) text[at++] = i < 2 ? '-' : i == 2 ? ' ' : ':';
  }
  text[at] = '\0';
  return text;
}

bool GetEnvironmentText(const char* name, CString& value) {
  std::vector<char> buffer(256);
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableA(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
      value = CString();
      return true;
    }
    if (length < buffer.size()) {
      value = CString(buffer.data(), static_cast<int>(length));
      return true;
    }
    buffer.resize(length + 1);
  }
}

}  // namespace platform
