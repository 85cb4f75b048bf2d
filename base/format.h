// Message formatting with the small set of conversions the launcher's messages use: %s, %d, %%.
#pragma once

#include "base/cstring.h"

// Formats `format`, replacing each %s by `text` and each %d by `number` (signed decimal), and %% by
// one percent sign. Any other character after a percent sign is copied without the percent sign;
// a lone percent sign at the end is dropped. The result's length is computed before it is built,
// so there is no length limit. A null `text` inserts nothing; without `number`, %d inserts nothing.
CString FormatMessageText(const char* format, const char* text);
CString FormatMessageText(const char* format, const char* text, int number);

// Room for any int in decimal with its sign and the terminating null: "-2147483648".
constexpr int kDecimalIntSize = 12;

// Writes `number` in signed decimal, as printf's %d does, into `buffer` and returns `buffer`.
// The launcher's own, so that no printf is linked in for it (the Windows executable's size).
char* FormatDecimal(int number, char (&buffer)[kDecimalIntSize]);
