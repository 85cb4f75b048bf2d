// FormatMessageText: the printf-like formatting of the launcher's messages (%s and %d only).
#include "base/format.h"

#include <cstring>

namespace {

// One pass of the formatter: counts when `out` is null, writes otherwise. Returns the length.
size_t Expand(const char* format, const char* text, const char* number, char* out) {
  size_t length = 0;
  auto put = [&](const char* piece, size_t count) {
    if (out) std::memcpy(out + length, piece, count);
    length += count;
  };
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      put(p, 1);
      continue;
    }
    const char conversion = p[1];
    if (conversion == '\0') break;
    ++p;
    if (conversion == 's') {
      if (text) put(text, std::strlen(text));
    } else if (conversion == 'd') {
      if (number) put(number, std::strlen(number));
    } else {
      put(p, 1);
    }
  }
  return length;
}

CString Format(const char* format, const char* text, const char* number) {
  if (!format) return CString();
  const size_t length = Expand(format, text, number, nullptr);
  CString result;
  char* buffer = result.GetBuffer(static_cast<int>(length));
  Expand(format, text, number, buffer);
  result.ReleaseBuffer(static_cast<int>(length));
  return result;
}

}  // namespace

CString FormatMessageText(const char* format, const char* text) {
  return Format(format, text, nullptr);
}

CString FormatMessageText(const char* format, const char* text, int number) {
  char digits[kDecimalIntSize];
  return Format(format, text, FormatDecimal(number, digits));
}

char* FormatDecimal(int number, char (&buffer)[kDecimalIntSize]) {
  // The magnitude as unsigned, which holds that of INT_MIN too.
  unsigned magnitude =
      number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
  char reversed[kDecimalIntSize];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* out = buffer;
  if (number < 0) *out++ = '-';
  while (count > 0) *out++ = reversed[--count];
  *out = '\0';
  return buffer;
}
