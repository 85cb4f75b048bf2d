#include <gtest/gtest.h>

#include <string>

#include "base/format.h"

namespace {

TEST(FormatMessageText, ReplacesTextNumberAndPercent) {
  EXPECT_STREQ(
      FormatMessageText("COM error: %s (errno = %d).\n", "failed to initialize", -2147024882)
          .GetString(),
      "COM error: failed to initialize (errno = -2147024882).\n");
  EXPECT_STREQ(FormatMessageText("100%% %s", "sure").GetString(), "100% sure");
  // A format without %s passed a text shows unchanged; the value is ignored.
  EXPECT_STREQ(FormatMessageText("no placeholder \"JRE Path\".", "ignored").GetString(),
               "no placeholder \"JRE Path\".");
  EXPECT_STREQ(FormatMessageText("%d", "", -1).GetString(), "-1");
  EXPECT_STREQ(FormatMessageText("odd %q and a lone %", "x").GetString(), "odd q and a lone ");
}

TEST(FormatMessageText, HasNoLengthLimit) {
  const std::string longText(100000, 'x');
  const CString result = FormatMessageText("[%s]", longText.c_str());
  EXPECT_EQ(result.GetLength(), 100002);
  EXPECT_EQ(std::string(result.GetString()), "[" + longText + "]");
}

}  // namespace
