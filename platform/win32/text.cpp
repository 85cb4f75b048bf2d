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
  // Under UTF-8 as the ANSI code page (the UTF-8 executables) a byte above 0x7F is part of a
  // longer character and never space on its own, whatever code page the locale's tables assume:
  // in code page 1252, A0 (the last byte of "à") would be a no-break space. Stepping such text,
  // by byte or by sequence, never passes over an ASCII byte: none is part of a UTF-8 sequence.
  if (static_cast<unsigned char>(*p) >= 0x80 && GetACP() == CP_UTF8) return false;
  WORD type = 0;
  if (!GetStringTypeExA(GetThreadLocale(), CT_CTYPE1, p, 1, &type)) return false;
  return (type & C1_SPACE) != 0;
}

bool TextEquals(const char* a, const char* b) { return lstrcmpA(a, b) == 0; }

}  // namespace text
