// Stepping through 8-bit text in the system's character set: the few text rules that differ by
// system. Declared here, at the bottom, so that base/ needs nothing above it; each platform side
// defines them (platform/*/text.cpp).
#pragma once

namespace text {

// The next character after `p` (multi-byte characters are stepped over whole); a zero byte is one
// character, so a scan of counted text always moves on.
const char* NextChar(const char* p);
// Whether the single byte at `p` is white space under the thread locale.
bool IsSpaceByte(const char* p);
// The platform's case-sensitive whole-string comparison, as a test for equality.
bool TextEquals(const char* a, const char* b);

}  // namespace text
