// Stepping through text and comparing it on POSIX systems, in the character set of the locale;
// UTF-8 text as the launcher passes it on.
#include "base/text.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"

namespace text {

const char* NextChar(const char* p) {
  // A zero byte inside counted text is one character like any other, so that a scan up to the
  // text's end always moves on.
  if (*p == '\0') return p + 1;
  // Every character set a POSIX locale can use keeps the ASCII bytes as characters of their own,
  // so only the other bytes need asking the locale (paths are scanned a byte at a time).
  if (static_cast<unsigned char>(*p) < 0x80) return p + 1;
  std::mbstate_t state{};
  const size_t length = std::mbrlen(p, MB_CUR_MAX, &state);
  // Invalid or incomplete sequences are stepped over one byte at a time.
  if (length == 0 || length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
    return p + 1;
  }
  return p + length;
}

bool IsSpaceByte(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  // Bytes of multi-byte characters are never space on their own.
  return c < 0x80 && std::strchr(" \t\n\v\f\r", c) != nullptr && c != 0;
}

bool TextEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace text

namespace platform {

// The settings are bytes on POSIX, passed to the VM as they are; so is the user's file.
bool ConvertUtf8ToNative(const std::string& utf8, CString& native) {
  native = CString(utf8.data(), static_cast<int>(utf8.size()));
  return true;
}

}  // namespace platform
