// Stepping through text and comparing it on Windows, in the ANSI code page.
#include "base/text.h"

#include <windows.h>

namespace text {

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

}  // namespace text
