// The executable's own path, the existence test, folder listing and whole-file reads on Windows.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace platform {

bool GetExecutablePath(CString& path, long& error) {
  // A result that fills the buffer may be cut (and, on older systems, unterminated): read again
  // into a buffer twice as large until the path fits.
  for (DWORD size = MAX_PATH;; size *= 2) {
    char* buffer = path.GetBuffer(static_cast<int>(size));
    const DWORD length = GetModuleFileNameA(nullptr, buffer, size);
    if (length == 0) {
      error = static_cast<long>(GetLastError());
      path.ReleaseBuffer(0);
      return false;
    }
    if (length < size) {
      path.ReleaseBuffer(static_cast<int>(length));
      return true;
    }
    if (size >= 0x40000000) {  // no path is that long; stop rather than overflow the size
      error = ERROR_INSUFFICIENT_BUFFER;
      path.ReleaseBuffer(0);
      return false;
    }
  }
}

bool FileExists(const char* path) {
  WIN32_FIND_DATAA data;
  HANDLE found = FindFirstFileA(path, &data);
  if (found == INVALID_HANDLE_VALUE) return false;
  FindClose(found);
  return true;
}

bool ListFolderFiles(const char* folder, CStringArray& names) {
  WIN32_FIND_DATAA data;
  HANDLE found = FindFirstFileA((CString(folder) + "*").GetString(), &data);
  // An empty folder still lists "." and ".."; none at all means it cannot be read.
  if (found == INVALID_HANDLE_VALUE) return false;
  do {
    if (std::strcmp(data.cFileName, ".") == 0 || std::strcmp(data.cFileName, "..") == 0) continue;
    names.Add(data.cFileName);
  } while (FindNextFileA(found, &data));
  FindClose(found);
  return true;
}

bool ReadFileBytes(const char* path, std::string& bytes) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[4096];
  bool complete = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      complete = false;
      break;
    }
    if (got == 0) break;
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return complete;
}

}  // namespace platform
