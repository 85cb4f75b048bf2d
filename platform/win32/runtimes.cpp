// The JREs registered under HKEY_LOCAL_MACHINE. Read only; every key opened here is closed on
// every path.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

// Releases up to Java 8 register under the first key; later ones under the other two, which form
// one source: a JRE 11 and a JDK 21 are weighed against each other, not the JRE key first.
const char* const kRuntimeKeys[] = {
    "Software\\JavaSoft\\Java Runtime Environment",
    "Software\\JavaSoft\\JRE",
    "Software\\JavaSoft\\JDK",
};
// The first key of each source and the end of the last one.
const int kSourceStarts[] = {0, 1, 3};

// The registry view to read (KEY_WOW64_32KEY or KEY_WOW64_64KEY); 0 for the process's own.
REGSAM g_view = 0;

bool OpenRegistryKey(HKEY root, const char* path, HKEY& key) {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ | g_view, &opened) != ERROR_SUCCESS) {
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
  return static_cast<int>(sizeof kSourceStarts / sizeof kSourceStarts[0]) - 1;
}

// The source's keys stay open for the object's life; each version key is opened when asked for.
struct RegisteredRuntimeList::State {
  int source;
  HKEY keys[2];
  int keyCount;
  int firstOfKey[2];  // the first name listed from each key; the names are in key order

  // The registry key a name of the list was found under.
  const char* KeyOf(int index) const {
    int slot = 0;
    while (slot + 1 < keyCount && index >= firstOfKey[slot + 1]) ++slot;
    return kRuntimeKeys[kSourceStarts[source] + slot];
  }
};

RegisteredRuntimeList::RegisteredRuntimeList(int source) : state_(new State{source, {}, 0, {}}) {
  for (int k = kSourceStarts[source]; k < kSourceStarts[source + 1]; ++k) {
    const int slot = state_->keyCount++;
    OpenRegistryKey(HKEY_LOCAL_MACHINE, kRuntimeKeys[k], state_->keys[slot]);
    state_->firstOfKey[slot] = names_.GetSize();
    CStringArray names = EnumRegistrySubkeys(state_->keys[slot]);
    if (names_.IsEmpty()) {
      names_ = std::move(names);
    } else {
      for (int i = 0; i < names.GetSize(); ++i) names_.Add(names[i]);
    }
  }
}

RegisteredRuntimeList::~RegisteredRuntimeList() {
  for (int i = 0; i < state_->keyCount; ++i) {
    if (state_->keys[i]) RegCloseKey(state_->keys[i]);
  }
  delete state_;
}

bool RegisteredRuntimeList::ReadHome(int index, CString& home) const {
  // Each version key is opened from the root again, not relative to the open list key.
  CString path(state_->KeyOf(index));
  path += '\\';
  path += names_[index];
  HKEY key = nullptr;
  OpenRegistryKey(HKEY_LOCAL_MACHINE, path.GetString(), key);
  const bool read = ReadRegistryString(key, "JavaHome", home);
  if (key) RegCloseKey(key);
  return read;
}

CString RegisteredRuntimeList::DescribePlace(int index) const {
  CString place("HKEY_LOCAL_MACHINE\\");
  place += state_->KeyOf(index);
  place += '\\';
  place += names_[index];
  const bool wide = g_view ? g_view == KEY_WOW64_64KEY : sizeof(void*) == 8;
  place += wide ? " (64-bit view)" : " (32-bit view)";
  return place;
}

void SetRuntimeListingBits(int bits) {
  // The process's own view is asked for exactly as the launcher asks, with no view flag.
  const int own = sizeof(void*) == 8 ? 64 : 32;
  g_view = bits == own ? 0 : bits == 64 ? KEY_WOW64_64KEY : bits == 32 ? KEY_WOW64_32KEY : 0;
}

}  // namespace platform
