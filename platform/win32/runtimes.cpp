// The JREs registered under HKEY_LOCAL_MACHINE. Read only; every key opened here is closed on
// every path.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

// Tried in this order: releases up to Java 8 register under the first key, later ones under the
// other two.
const char* const kRuntimeKeys[] = {
    "Software\\JavaSoft\\Java Runtime Environment",
    "Software\\JavaSoft\\JRE",
    "Software\\JavaSoft\\JDK",
};

bool OpenRegistryKey(HKEY root, const char* path, HKEY& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &opened) != ERROR_SUCCESS) {
    key = nullptr;
    return false;
  }
  key = opened;
  return true;
}

// The subkey names in listing order, up to the first call that does not succeed.
CStringArray EnumRegistrySubkeys(HKEY key) {
  CStringArray names;
  if (!key) return names;
  char name[260];
  for (DWORD index = 0;; ++index) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.Add(CString(name, static_cast<int>(length)));
  }
  return names;
}

// Reads a value of any type as text: up to its first zero byte, or all of its data when it holds
// none. An absent or empty value gives false.
bool ReadRegistryString(HKEY key, const char* valueName, CString& text) {
  if (!key) return false;
  DWORD size = 0;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS ||
      size == 0) {
    return false;
  }
  BYTE* data = static_cast<BYTE*>(std::malloc(size));
  if (!data) return false;
  bool read = false;
  if (RegQueryValueExA(key, valueName, nullptr, nullptr, data, &size) == ERROR_SUCCESS) {
    const void* zero = std::memchr(data, 0, size);
    const size_t length = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - data) : size;
    text = CString(reinterpret_cast<const char*>(data), static_cast<int>(length));
    read = true;
  }
  std::free(data);
  return read;
}

}  // namespace

int RegisteredRuntimeList::SourceCount() {
  return static_cast<int>(sizeof kRuntimeKeys / sizeof kRuntimeKeys[0]);
}

// The list key stays open for the object's life; each version key is opened when asked for.
struct RegisteredRuntimeList::State {
  int source;
  HKEY key;
};

RegisteredRuntimeList::RegisteredRuntimeList(int source) : state_(new State{source, nullptr}) {
  OpenRegistryKey(HKEY_LOCAL_MACHINE, kRuntimeKeys[source], state_->key);
  names_ = EnumRegistrySubkeys(state_->key);
}

RegisteredRuntimeList::~RegisteredRuntimeList() {
  if (state_->key) RegCloseKey(state_->key);
  delete state_;
}

bool RegisteredRuntimeList::ReadHome(int index, CString& home) const {
  // Each version key is opened from the root again, not relative to the open list key.
  CString path(kRuntimeKeys[state_->source]);
  path += '\\';
  path += names_[index];
  HKEY key = nullptr;
  OpenRegistryKey(HKEY_LOCAL_MACHINE, path.GetString(), key);
  const bool read = ReadRegistryString(key, "JavaHome", home);
  if (key) RegCloseKey(key);
  return read;
}

}  // namespace platform
