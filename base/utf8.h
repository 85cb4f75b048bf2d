// Strict decoding of one UTF-8 sequence (RFC 3629): the one decoder of the readers and writers
// that need UTF-8 whatever the system's code page is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf8 {

// Decodes the sequence that starts at `text` (at most `size` bytes available) into `code` and
// returns its length in bytes, or 0 when it is not UTF-8: a stray continuation byte, a lead byte
// that no sequence has, a cut or broken sequence, an overlong form, a surrogate, or a value past
// U+10FFFF.
inline size_t Decode(const char* text, size_t size, uint32_t& code) {
  if (size == 0) return 0;
  const uint8_t lead = static_cast<uint8_t>(text[0]);
  size_t length;
  uint32_t minimum;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    code = lead & 0x1F;
    length = 2;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    code = lead & 0x0F;
    length = 3;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    code = lead & 0x07;
    length = 4;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (length > size) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = static_cast<uint8_t>(text[k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace utf8
