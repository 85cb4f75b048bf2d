// Text handling in the ANSI code page, and the command line as the system keeps it.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

// CharNextA stays put on a zero byte; inside counted text that byte is one character like any
// other, so that a scan up to the text's end always moves on.
const char* NextChar(const char* p) {
  const char* next = CharNextA(p);
  return next == p ? p + 1 : next;
}

bool IsSpaceByte(const char* p) {
  WORD type = 0;
  if (!GetStringTypeExA(GetThreadLocale(), CT_CTYPE1, p, 1, &type)) return false;
  return (type & C1_SPACE) != 0;
}

bool TextEquals(const char* a, const char* b) { return lstrcmpA(a, b) == 0; }

bool ReadCommandLine(CString& wholeLine, CStringArray& /*arguments*/) {
  wholeLine = GetCommandLineA();
  return true;
}

}  // namespace platform
