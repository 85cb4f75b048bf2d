// The user's folders as the XDG base directory conventions place them, and the environment, on
// POSIX systems.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

struct FolderRule {
  const char* variable;  // null: none of its own
  const char* underHome;
};
// Indexed by UserFolder.
const FolderRule kFolderRules[] = {
    {"XDG_CONFIG_HOME", "/.config"},
    {"XDG_DATA_HOME", "/.local/share"},
    {"XDG_CACHE_HOME", "/.cache"},
    {nullptr, ""},
};

}  // namespace

bool GetUserFolder(UserFolder folder, CString& path) {
  const FolderRule& rule = kFolderRules[static_cast<int>(folder)];
  // The conventions ignore a relative or empty variable, as if it were not set.
  const char* own = rule.variable ? std::getenv(rule.variable) : nullptr;
  if (own && own[0] == '/') {
    path = own;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!home || !home[0]) return false;
  // "/home/u/" gives "/home/u/.config", not a doubled separator; "/" gives "/.config".
  size_t length = std::strlen(home);
  while (length > 0 && home[length - 1] == '/') --length;
  path = CString(home, static_cast<int>(length)) + rule.underHome;
  return true;
}

bool ReadEnvironmentVariable(const char* name, CString& value) {
  const char* found = std::getenv(name);
  if (!found) return false;
  value = found;
  return true;
}

}  // namespace platform
