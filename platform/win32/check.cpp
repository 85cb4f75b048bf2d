// jlaunch-check on Windows: the entry point of the console tool, the launcher's full path, and the
// loader's verdict on the JVM library: its bitness, and the DLLs it imports that the loader would
// find in none of the places it looks.
#include <windows.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "tools/check.h"

namespace check {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string FolderOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string SystemFolder(UINT (*get)(LPSTR, UINT)) {
  char buffer[MAX_PATH];
  const UINT length = get(buffer, sizeof buffer);
  return length && length < sizeof buffer ? WithSeparator(std::string(buffer, length)) : "";
}

// Plain-convention callers of the system functions, so that one helper can take any of them.
UINT CallGetSystemDirectory(LPSTR buffer, UINT size) { return GetSystemDirectoryA(buffer, size); }
UINT CallGetWindowsDirectory(LPSTR buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }
UINT CallGetSystemWow64Directory(LPSTR buffer, UINT size) {
  return GetSystemWow64DirectoryA(buffer, size);
}

// The system folder a process of `bits` bits loads from: a 32-bit one on 64-bit Windows is given
// SysWOW64 under the name System32; a 64-bit one reaches the real System32, which a 32-bit tool
// sees as Sysnative.
std::string SystemFolderFor(int bits) {
  const int own = sizeof(void*) == 8 ? 64 : 32;
  if (bits == 32 && own == 64) {
    const std::string wow = SystemFolder(CallGetSystemWow64Directory);
    if (!wow.empty()) return wow;
  }
  if (bits == 64 && own == 32) {
    const std::string native = SystemFolder(CallGetWindowsDirectory) + "Sysnative\\";
    if (GetFileAttributesA(native.c_str()) != INVALID_FILE_ATTRIBUTES) return native;
  }
  return SystemFolder(CallGetSystemDirectory);
}

// The DLLs the system keeps loaded from its own folder whatever the search order says.
std::set<std::string> KnownDlls() {
  std::set<std::string> names;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\KnownDLLs", 0, KEY_READ,
                    &key) != ERROR_SUCCESS) {
    return names;
  }
  for (DWORD index = 0;; ++index) {
    char name[256];
    BYTE data[512];
    DWORD nameLength = sizeof name;
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      data[dataLength] = 0;
      names.insert(Lower(reinterpret_cast<char*>(data)));
    }
  }
  RegCloseKey(key);
  return names;
}

struct Search {
  std::vector<std::string> folders;  // in the loader's order
  std::vector<std::string> systemFolders;
  std::set<std::string> known;
  std::set<std::string> seen;
  std::vector<std::string> missing;
};

// Looks for each DLL that `headers` imports and, for those found outside the system's folders,
// for theirs in turn: a DLL missing at any depth fails the whole load the same way.
void FindImports(const BinaryHeaders& headers, Search& search) {
  for (const std::string& name : headers.imports) {
    const std::string lower = Lower(name);
    if (!search.seen.insert(lower).second) continue;
    if (lower.compare(0, 7, "api-ms-") == 0 || lower.compare(0, 7, "ext-ms-") == 0 ||
        search.known.count(lower)) {
      continue;
    }
    std::string found;
    for (const std::string& folder : search.folders) {
      if (IsFile(folder + name)) {
        found = folder + name;
        break;
      }
    }
    if (found.empty()) {
      search.missing.push_back(name);
      continue;
    }
    bool inSystem = false;
    for (const std::string& folder : search.systemFolders) {
      inSystem = inSystem || Lower(found).compare(0, folder.size(), Lower(folder)) == 0;
    }
    if (!inSystem) FindImports(ReadBinaryHeaders(found), search);
  }
}

}  // namespace

bool FullLauncherPath(const std::string& given, std::string& full) {
  char buffer[32768];
  const DWORD length = GetFullPathNameA(given.c_str(), sizeof buffer, buffer, nullptr);
  if (length == 0 || length >= sizeof buffer) return false;
  full.assign(buffer, length);
  return IsFile(full);
}

bool PredictLoadFailure(const std::string& library, const BinaryHeaders& launcher,
                        const BinaryHeaders& headers, std::vector<std::string>& missingImports,
                        long& error, std::string& reason) {
  reason.clear();
  if (headers.format == BinaryHeaders::Format::kUnreadable) {
    // A folder of the library's name, or a file the tool may not read.
    error = ERROR_ACCESS_DENIED;
    return true;
  }
  if (headers.format != BinaryHeaders::Format::kPe || headers.bits == 0 ||
      (launcher.format == BinaryHeaders::Format::kPe &&
       (headers.bits != launcher.bits || headers.machine != launcher.machine))) {
    error = ERROR_BAD_EXE_FORMAT;
    return true;
  }
  // The launcher loads the library by its full path with the altered search order and its
  // runtime's bin\ folder as the DLL folder: the library's own folder, bin\, the system folders,
  // the PATH. The altered order puts the library's folder where the launcher's own would be, so
  // a DLL beside the launcher is not found.
  Search search;
  const std::string own = FolderOf(library);
  search.folders.push_back(own);
  const std::string bin = FolderOf(own.empty() ? own : own.substr(0, own.size() - 1));
  if (!bin.empty()) search.folders.push_back(bin);
  const int bits = launcher.bits ? launcher.bits : headers.bits;
  search.systemFolders = {SystemFolderFor(bits), SystemFolder(CallGetWindowsDirectory)};
  for (const std::string& folder : search.systemFolders) search.folders.push_back(folder);
  char path[32768];
  const DWORD pathLength = GetEnvironmentVariableA("PATH", path, sizeof path);
  if (pathLength && pathLength < sizeof path) {
    std::string entries(path, pathLength);
    for (size_t start = 0; start <= entries.size();) {
      size_t end = entries.find(';', start);
      if (end == std::string::npos) end = entries.size();
      if (end > start) search.folders.push_back(WithSeparator(entries.substr(start, end - start)));
      start = end + 1;
    }
  }
  search.known = KnownDlls();
  FindImports(headers, search);
  missingImports = search.missing;
  if (missingImports.empty()) return false;
  error = ERROR_MOD_NOT_FOUND;
  return true;
}

}  // namespace check

// The words come from the whole command line, as the launcher takes its own, not from argv.
int main() { return check::RunCheck(); }
