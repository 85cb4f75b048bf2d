// UTF-8 <-> UTF-16 conversion for the texts of resources and command lines.
#pragma once

#include <string>

namespace binary {

// The UTF-16 form of UTF-8 text; false (with the reason in `error`) for bytes that are not
// UTF-8: stray or missing continuation bytes, overlong forms, surrogates, values past U+10FFFF.
bool Utf8ToUtf16(const std::string& text, std::u16string& out, std::string& error);

// The UTF-8 form of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace binary
