// Stepping through text and comparing it on Windows, in the ANSI code page; UTF-8 text in that
// code page.
#include "base/text.h"

#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"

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

namespace platform {

bool ConvertUtf8ToNative(const std::string& utf8, CString& native) {
  const UINT codePage = GetACP();
  if (codePage == CP_UTF8 || utf8.empty()) {
    native = CString(utf8.data(), static_cast<int>(utf8.size()));
    return true;
  }
  const int length = static_cast<int>(utf8.size());
  const int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<size_t>(wideLength));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wideLength);
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                       nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  char* buffer = native.GetBuffer(size);
  WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, buffer, size,
                      nullptr, nullptr);
  native.ReleaseBuffer(size);
  return true;
}

}  // namespace platform
