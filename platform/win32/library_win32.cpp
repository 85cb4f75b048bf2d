// Loading the JVM library.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "C:\..." or "\\server\...": a path that does not depend on the current drive or directory.
bool IsAbsolutePath(const char* path) {
  if (IsSeparator(path[0]) && IsSeparator(path[1])) return true;
  return path[0] != '\0' && path[1] == ':' && IsSeparator(path[2]);
}

// The folder above the library's own folder, with its trailing separator: for
// "<home>bin\server\jvm.dll" that is "<home>bin\". Empty when the path has no such folder.
CString RuntimeBinFolder(const char* path) {
  const char* last = nullptr;
  const char* beforeLast = nullptr;
  for (const char* p = path; *p; p = CharNextA(p)) {
    if (IsSeparator(*p)) {
      beforeLast = last;
      last = p;
    }
  }
  if (!beforeLast) return CString();
  return CString(path, static_cast<int>(beforeLast - path) + 1);
}

}  // namespace

LibraryHandle OpenLibrary(const char* path, long& error, CString& reason) {
  reason.Empty();
  // A JRE keeps the JVM library's own dependencies (its C runtime, for one) in its bin\ folder,
  // one level above the library, where the default search does not look. Naming that folder as
  // the DLL directory lets the loader find them there without touching the current directory;
  // it also serves the libraries the VM loads later, and stays set since the JVM stays loaded.
  const CString bin = RuntimeBinFolder(path);
  if (!bin.IsEmpty()) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(bin.GetString(), MAX_PATH, full, nullptr);
    SetDllDirectoryA(length > 0 && length < MAX_PATH ? full : bin.GetString());
  }
  // The altered search order also looks in the library's own folder first; it is defined for
  // absolute paths only, so a relative path keeps the plain load.
  HMODULE library = IsAbsolutePath(path)
                        ? LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)
                        : LoadLibraryA(path);
  if (!library) error = static_cast<long>(GetLastError());
  return library;
}

void* FindLibrarySymbol(LibraryHandle library, const char* name, long& error) {
  FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), name);
  if (!symbol) {
    error = static_cast<long>(GetLastError());
    return nullptr;
  }
  return reinterpret_cast<void*>(symbol);
}

}  // namespace platform
