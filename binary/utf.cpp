// UTF-8 <-> UTF-16 conversion, strict on the UTF-8 side.
#include "binary/utf.h"

#include <cstdint>

#include "base/utf8.h"

namespace binary {

// Decodes one code point at a time with utf8::Decode, which gives the sequence length or 0 for
// bytes it rejects. On failure `out` keeps the units converted before the bad byte.
bool Utf8ToUtf16(const std::string& text, std::u16string& out, std::string& error) {
  out.clear();
  size_t i = 0;
  while (i < text.size()) {
    uint32_t code = 0;
    const size_t length = utf8::Decode(text.data() + i, text.size() - i, code);
    if (length == 0) {
      error = "not UTF-8 text (invalid sequence at byte " + std::to_string(i) + ")";
      return false;
    }
    // A code point past U+FFFF becomes a surrogate pair. For example, U+1F600 minus 0x10000 is
    // 0xF600, which gives 0xD800|0x3D = 0xD83D, then 0xDC00|0x200 = 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | code >> 10));
      out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += length;
  }
  return true;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    // A high surrogate is joined only with a following low surrogate. Any other surrogate unit
    // falls to the U+FFFD branch and is written as three bytes.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
      code = 0xFFFD;
    }
    // The byte count depends on the range: 1 below 0x80, 2 below 0x800, 3 below 0x10000, otherwise
    // 4. For example, U+00E9 gives 0xC3 0xA9.
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | code >> 6));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | code >> 12));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | code >> 18));
      out.push_back(static_cast<char>(0x80 | (code >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

}  // namespace binary
