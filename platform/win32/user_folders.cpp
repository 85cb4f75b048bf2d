// The user's folders from the environment, else from the shell's known folders, and the
// environment, on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

namespace {

// The known folders, written out here rather than taken from a library of GUIDs.
const GUID kRoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
const GUID kLocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
const GUID kProfile = {
    0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};

struct FolderRule {
  const char* variable;
  const GUID* knownFolder;
};
// Indexed by UserFolder. Data and cache share the local folder, as applications do there.
const FolderRule kFolderRules[] = {
    {"APPDATA", &kRoamingAppData},
    {"LOCALAPPDATA", &kLocalAppData},
    {"LOCALAPPDATA", &kLocalAppData},
    {"USERPROFILE", &kProfile},
};

using GetKnownFolderPathFunction = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
using FreeTaskMemoryFunction = void(WINAPI*)(void*);

// Wide text in the ANSI code page; false when a character has no equivalent there.
bool ToAnsi(const wchar_t* wide, int length, CString& text) {
  const UINT codePage = GetACP();
  // UTF-8 takes no flags and reports no default character: every character has its bytes.
  const bool utf8 = codePage == CP_UTF8;
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, length,
                                       nullptr, 0, nullptr, utf8 ? nullptr : &lossy);
  if (size <= 0 && length > 0) return false;
  char* buffer = text.GetBuffer(size);
  WideCharToMultiByte(codePage, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, length, buffer, size,
                      nullptr, utf8 ? nullptr : &lossy);
  text.ReleaseBuffer(size);
  return !lossy;
}

// The shell's answer, asked only when the variable is missing: shell32 is loaded for it then,
// so that a launch that does not need it never pays for loading it.
bool GetKnownFolder(const GUID& id, CString& path) {
  HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  HMODULE com = GetModuleHandleW(L"ole32.dll");
  if (!shell || !com) return false;
  const auto getPath = reinterpret_cast<GetKnownFolderPathFunction>(
      reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
  const auto freeMemory = reinterpret_cast<FreeTaskMemoryFunction>(
      reinterpret_cast<void*>(GetProcAddress(com, "CoTaskMemFree")));
  if (!getPath || !freeMemory) return false;
  PWSTR wide = nullptr;
  const bool found = SUCCEEDED(getPath(id, 0, nullptr, &wide)) && wide;
  const bool converted = found && ToAnsi(wide, lstrlenW(wide), path);
  if (wide) freeMemory(wide);
  return converted && !path.IsEmpty();
}

}  // namespace

bool GetUserFolder(UserFolder folder, CString& path) {
  const FolderRule& rule = kFolderRules[static_cast<int>(folder)];
  if (ReadEnvironmentVariable(rule.variable, path) && !path.IsEmpty()) return true;
  return GetKnownFolder(*rule.knownFolder, path);
}

bool ReadEnvironmentVariable(const char* name, CString& value) {
  for (DWORD size = 256;;) {
    char* buffer = value.GetBuffer(static_cast<int>(size));
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableA(name, buffer, size);
    if (length == 0) {
      value.ReleaseBuffer(0);
      return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    // Too small a buffer gives the size it needs, terminator included.
    if (length < size) {
      value.ReleaseBuffer(static_cast<int>(length));
      return true;
    }
    size = length;
  }
}

}  // namespace platform
