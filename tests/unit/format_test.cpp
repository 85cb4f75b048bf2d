// Tests of the message formatting.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "base/format.h"

namespace {

// Each call checks one placeholder rule: %s takes the text argument, %d takes the number argument,
// and %% gives a single literal percent sign.
TEST(FormatMessageText, ReplacesTextNumberAndPercent) {
  EXPECT_STREQ(
      FormatMessageText("COM error: %s (errno = %d).\n", "failed to initialize", -2147024882)
          .GetString(),
      "COM error: failed to initialize (errno = -2147024882).\n");
  EXPECT_STREQ(FormatMessageText("100%% %s", "sure").GetString(), "100% sure");
  // A format without %s passed a text shows unchanged; the value is ignored.
  EXPECT_STREQ(FormatMessageText("no placeholder \"JRE Path\".", "ignored").GetString(),
               "no placeholder \"JRE Path\".");
  // An empty text with %d shows that the number comes from the third argument, whatever the text
  // argument holds.
  EXPECT_STREQ(FormatMessageText("%d", "", -1).GetString(), "-1");
  // An unknown specifier such as %q loses its percent sign and keeps the letter, and a lone % at
  // the very end of the format vanishes.
  EXPECT_STREQ(FormatMessageText("odd %q and a lone %", "x").GetString(), "odd q and a lone ");
}

TEST(FormatDecimal, WritesWhatPrintfWrites) {
  // The list covers sign changes, the points where the digit count grows, and both ends of int;
  // INT_MIN is the hard one because its magnitude does not fit in an int.
  const int numbers[] = {0,           1,       -1,          9,       10,
                         -10,         99,      100,         65535,   123456789,
                         -2147024882, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
  for (int number : numbers) {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%d", number);
    char digits[kDecimalIntSize];
    EXPECT_STREQ(FormatDecimal(number, digits), expected);
    // FormatDecimal returns the buffer it was given, so its result can be used inline.
    EXPECT_EQ(FormatDecimal(number, digits), digits);
  }
  EXPECT_STREQ(FormatMessageText("%d", "", INT_MIN).GetString(), "-2147483648");
  EXPECT_STREQ(FormatMessageText("%d", "", INT_MAX).GetString(), "2147483647");
}

// The result is 100,000 x's plus two brackets, 100,002 characters, so nothing is cut to a fixed
// buffer size.
TEST(FormatMessageText, HasNoLengthLimit) {
  const std::string longText(100000, 'x');
  const CString result = FormatMessageText("[%s]", longText.c_str());
  EXPECT_EQ(result.GetLength(), 100002);
  EXPECT_EQ(std::string(result.GetString()), "[" + longText + "]");
}

}  // namespace
