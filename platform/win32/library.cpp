// Loading the JVM library.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder above the library's own folder, with its trailing separator: for
// "<home>bin\server\jvm.dll" that is "<home>bin\". Empty when the path has no such folder.
CString RuntimeBinFolder(const CString& path) {
  const char* begin = path.GetString();
  const char* last = nullptr;
  const char* beforeLast = nullptr;
  for (const char* p = begin; *p; p = CharNextA(p)) {
    if (IsSeparator(*p)) {
      beforeLast = last;
      last = p;
    }
  }
  if (!beforeLast) return CString();
  return CString(begin, static_cast<int>(beforeLast - begin) + 1);
}

// The path made absolute against the current directory, the way the existence test saw it.
// Empty when the system cannot do that.
CString FullPath(const char* path) {
  CString full;
  DWORD size = MAX_PATH;
  for (;;) {
    const DWORD length =
        GetFullPathNameA(path, size, full.GetBuffer(static_cast<int>(size)), nullptr);
    if (length == 0) return CString();
    if (length < size) {
      full.ReleaseBuffer(static_cast<int>(length));
      return full;
    }
    size = length + 1;
  }
}

}  // namespace

LibraryHandle OpenLibrary(const char* path, long& error, CString& reason) {
  reason.Empty();
  // A JRE keeps the JVM library's own dependencies (its C runtime, for one) in its bin\ folder,
  // one level above the library, where the default search does not look. Naming that folder as
  // the DLL directory lets the loader find them there without touching the current directory;
  // it also serves the libraries the VM and the application load later, even by full path, and
  // stays set since the JVM stays loaded. It takes the current directory out of the search as
  // well, so a DLL planted where the user starts the application is never picked up.
  // The altered search order adds the library's own folder. Both take the absolute path: the
  // DLL directory replaces the current directory in the search, so a relative path would no
  // longer be found where the existence test found it.
  const CString full = FullPath(path);
  HMODULE library = nullptr;
  if (full.IsEmpty()) {
    library = LoadLibraryA(path);
  } else {
    const CString bin = RuntimeBinFolder(full);
    if (!bin.IsEmpty()) SetDllDirectoryA(bin.GetString());
    library = LoadLibraryExA(full.GetString(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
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
