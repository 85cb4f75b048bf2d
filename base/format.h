// Message formatting with the small set of conversions the launcher's messages use: %s, %d, %%.
#pragma once

#include "base/cstring.h"

// Formats `format`, replacing each %s by `text` and each %d by `number` (signed decimal), and %% by
// one percent sign. Any other character after a percent sign is copied without the percent sign;
// a lone percent sign at the end is dropped. The result's length is computed before it is built,
// so there is no length limit. A null `text` inserts nothing; without `number`, %d inserts nothing.
CString FormatMessageText(const char* format, const char* text);
CString FormatMessageText(const char* format, const char* text, int number);
