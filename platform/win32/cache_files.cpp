// The start-up cache's file operations on Windows: stamps, the private folder, the lock, moves,
// removals and small writes.
#include <windows.h>

#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// From the FILETIME epoch (1601) to 1970, in its 100-nanosecond units.
const long long kEpochDifference = 116444736000000000LL;

long long NanosecondsOf(const FILETIME& time) {
  const long long units = (static_cast<long long>(time.dwHighDateTime) << 32) |
                          static_cast<long long>(time.dwLowDateTime);
  return (units - kEpochDifference) * 100;
}

bool IsFolder(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the folder's owner is the process's user, or an owner that stands above every user
// (the administrators, the system): another user could put an archive of their choosing there,
// and the VM would run its code.
bool IsOwnedByUser(const char* path) {
  DWORD needed = 0;
  GetFileSecurityA(path, OWNER_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<char> descriptor(needed);
  if (!GetFileSecurityA(path, OWNER_SECURITY_INFORMATION, descriptor.data(), needed, &needed))
    return false;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted) || !owner) return false;
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
      IsWellKnownSid(owner, WinLocalSystemSid))
    return true;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<char> user(size ? size : 1);
  const bool known = size != 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  return known && EqualSid(owner, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

}  // namespace

bool ReadFileStamp(const char* path, FileStamp& stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  stamp.size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  stamp.time = NanosecondsOf(data.ftLastWriteTime);
  stamp.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return true;
}

long long CurrentFileTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return NanosecondsOf(now);
}

bool ReadFileStart(const char* path, size_t count, std::string& bytes) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.assign(count, '\0');
  size_t have = 0;
  while (have < count) {
    DWORD got = 0;
    if (!ReadFile(file, &bytes[have], static_cast<DWORD>(count - have), &got, nullptr) || got == 0)
      break;
    have += got;
  }
  CloseHandle(file);
  bytes.resize(have);
  return true;
}

bool PrepareOwnFolder(const char* path) {
  if (!IsFolder(path)) {
    // Each prefix in turn; the drive or share prefixes simply fail to be made.
    const CString whole(path);
    for (int i = 1; i <= whole.GetLength(); ++i) {
      if (i == whole.GetLength() || whole[i] == '\\' || whole[i] == '/')
        CreateDirectoryA(whole.Left(i).GetString(), nullptr);
    }
  }
  return IsFolder(path) && IsOwnedByUser(path);
}

bool HoldFileLock(const char* path) {
  // No sharing at all: a second opener is refused until this process ends.
  HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Never closed: the lock ends with the process, however it ends.
  return file != INVALID_HANDLE_VALUE;
}

bool MoveFileOver(const char* from, const char* to) {
  // The runtime makes its archives read-only, which a replacing move refuses.
  SetFileAttributesA(to, FILE_ATTRIBUTE_NORMAL);
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const char* path) {
  SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  if (DeleteFileA(path)) return true;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool WriteFileBytes(const char* path, const std::string& bytes) {
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool written =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
      wrote == bytes.size();
  return CloseHandle(file) && written;
}

bool TouchFile(const char* path) {
  HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const bool set = SetFileTime(file, nullptr, nullptr, &now) != 0;
  CloseHandle(file);
  return set;
}

}  // namespace platform
