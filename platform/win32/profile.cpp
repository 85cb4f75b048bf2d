// The settings file reader on Windows: the system's own INI reader.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

unsigned long ReadProfileString(const char* file, const char* section, const char* key,
                                char* buffer, unsigned long size) {
  return GetPrivateProfileStringA(section, key, "", buffer, size, file);
}

}  // namespace platform
