// Tests of JreVersion: parsing, comparing, matching families and the range texts of messages.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "settings/jre_version.h"

namespace {

using Components = std::array<int32_t, 4>;

// Copies the four components into an std::array, so EXPECT_EQ can compare and print them whole.
Components Of(const JreVersion& v) {
  return {v.components[0], v.components[1], v.components[2], v.components[3]};
}

// Builds a version directly. The count defaults to 4, meaning all four components were read.
JreVersion Make(Components c, int count = 4) {
  JreVersion v;
  for (int i = 0; i < 4; ++i) v.components[i] = c[static_cast<size_t>(i)];
  v.componentCount = count;
  return v;
}

// withZero is the result with kMinimumFill, withMax the result with kMaximumFill, and count is how
// many components held digits. Any non-digit separates components, text before the first digit is
// skipped, digits after the fourth component are ignored, and a text with no digits stays all zero
// even with the maximum fill.
TEST(ParseVersion, TakesRunsOfDigitsAndFillsTheRest) {
  struct Case {
    const char* text;
    Components withZero;
    Components withMax;
    int count;
  } cases[] = {
      {"1.4", {1, 4, 0, 0}, {1, 4, 65535, 65535}, 2},
      {"1.4.2", {1, 4, 2, 0}, {1, 4, 2, 65535}, 3},
      {"1.5.0", {1, 5, 0, 0}, {1, 5, 0, 65535}, 3},
      {"1.4.2_05", {1, 4, 2, 5}, {1, 4, 2, 5}, 4},
      {"1.6.0_10-rc", {1, 6, 0, 10}, {1, 6, 0, 10}, 4},
      {"1.4.2.3.5", {1, 4, 2, 3}, {1, 4, 2, 3}, 4},
      {"5", {5, 0, 0, 0}, {5, 65535, 65535, 65535}, 1},
      {"release 1.5", {1, 5, 0, 0}, {1, 5, 65535, 65535}, 2},
      {"", {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {"abc", {0, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {"17.0.15", {17, 0, 15, 0}, {17, 0, 15, 65535}, 3},
      // Components too large for 32 bits saturate instead of overflowing.
      {"123456789012345678901234567890.1", {2147483647, 1, 0, 0}, {2147483647, 1, 65535, 65535}, 2},
      {"2147483648", {2147483647, 0, 0, 0}, {2147483647, 65535, 65535, 65535}, 1},
      {"2147483647", {2147483647, 0, 0, 0}, {2147483647, 65535, 65535, 65535}, 1},
  };
  for (const auto& c : cases) {
    const JreVersion zero = ParseVersion(c.text, kMinimumFill);
    const JreVersion max = ParseVersion(c.text, kMaximumFill);
    EXPECT_EQ(Of(zero), c.withZero) << c.text;
    EXPECT_EQ(Of(max), c.withMax) << c.text;
    EXPECT_EQ(zero.componentCount, c.count) << c.text;
  }
}

TEST(FormatVersion, DropsTrailingZerosAndMaximums) {
  struct Case {
    Components components;
    const char* text;
  } cases[] = {
      {{1, 4, 2, 5}, "1.4.2.5"},
      {{1, 4, 2, 0}, "1.4.2"},
      {{1, 4, 0, 0}, "1.4"},
      {{1, 4, 65535, 65535}, "1.4"},
      {{1, 5, 0, 65535}, "1.5"},
      {{1, 0, 0, 0}, "1"},
      {{0, 5, 0, 0}, "0.5"},
      {{1, 65535, 2, 0}, "1.65535.2"},
      {{0, 0, 0, 7}, "0.0.0.7"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{65535, 65535, 65535, 65535}, "0.0.0.0"},
      {{0, 65535, 65535, 65535}, "0.0.0.0"},
  };
  for (const auto& c : cases) EXPECT_STREQ(FormatVersion(Make(c.components)).GetString(), c.text);
}

TEST(CompareVersions, ComparesComponentsAsNumbers) {
  struct Case {
    const char* a;
    int32_t fillA;
    const char* b;
    int32_t fillB;
    int expected;
  } cases[] = {
      {"1.4", 0, "1.4", 65535, -1},      {"1.4.2", 0, "1.4", 65535, -1},
      {"1.4.2_05", 0, "1.4", 65535, -1}, {"1.5", 0, "1.4", 65535, 1},
      {"1.4.2", 0, "1.4.2", 0, 0},       {"1.4.2_05", 0, "1.4.2", 0, 1},
      {"1.4.1_07", 0, "1.4.2", 0, -1},   {"1.5.0_12", 0, "1.5.0", 65535, -1},
      {"1.5.1", 0, "1.5.0", 65535, 1},   {"1.4", 0, "1.4.0", 0, 0},
      {"1.10", 0, "1.9", 0, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(ParseVersion(c.a, c.fillA), ParseVersion(c.b, c.fillB)), c.expected)
        << c.a << " vs " << c.b;
    // With the arguments swapped the sign must flip, and 0 must stay 0.
    EXPECT_EQ(CompareVersions(ParseVersion(c.b, c.fillB), ParseVersion(c.a, c.fillA)), -c.expected)
        << c.b << " vs " << c.a;
  }
}

// A missing candidate component reads as the fill 0, so "1.5" matches "1.5.0" but not "1.5.1". An
// empty pattern matches the text with no digits, but not "1.5.0".
TEST(MatchesVersionPrefix, NamesAFamily) {
  struct Case {
    const char* candidate;
    const char* pattern;
    bool expected;
  } cases[] = {
      {"1.5.0_06", "1.5", true}, {"1.5", "1.5", true},        {"1.5", "1.5.0", true},
      {"1.5", "1.5.1", false},   {"1.4.2_05", "1.4.2", true}, {"1.4.2_05", "1.4.1", false},
      {"1.4.2", "1", true},      {"1.5.0", "", false},        {"no digits", "", true},
      {"17.0.15", "17", true},   {"25.0.3", "17", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesVersionPrefix(ParseVersion(c.candidate, 0), ParseVersion(c.pattern, 0)),
              c.expected)
        << c.candidate << " ~ " << c.pattern;
  }
}

// Unbounded means no components read and all zero, or all four at 65535. A 0 before three maximums
// is neither.
TEST(IsUnboundedVersion, OnlyAllZeroOrAllMaximum) {
  EXPECT_TRUE(IsUnboundedVersion(Make({0, 0, 0, 0}, 0)));
  EXPECT_TRUE(IsUnboundedVersion(Make({65535, 65535, 65535, 65535})));
  EXPECT_FALSE(IsUnboundedVersion(Make({0, 65535, 65535, 65535})));
  EXPECT_FALSE(IsUnboundedVersion(Make({1, 0, 0, 0})));
}

TEST(DescribeVersionRange, NamesTheAcceptedRange) {
  const JreVersion anyMin = Make({0, 0, 0, 0});
  const JreVersion anyMax = Make({65535, 65535, 65535, 65535});
  // A default-constructed version, which the table treats as unbounded in either place.
  const JreVersion absent;
  struct Case {
    JreVersion min;
    JreVersion max;
    const char* text;
  } cases[] = {
      {anyMin, anyMax, "latest version"},
      {ParseVersion("1.4", 0), anyMax, "minimum 1.4"},
      {anyMin, ParseVersion("1.5", 65535), "maximum 1.5"},
      {ParseVersion("1.4", 0), ParseVersion("1.5", 65535), "between 1.4 and 1.5"},
      {ParseVersion("1.4", 0), ParseVersion("1.4", 65535), "between 1.4 and 1.4"},
      {ParseVersion("1.4.2.0", 0), ParseVersion("1.4.2.0", 65535), "version 1.4.2 is required"},
      {ParseVersion("1.4.2_05", 0), ParseVersion("1.4.2_05", 65535), "version 1.4.2.5 is required"},
      {absent, absent, "latest version"},
      {ParseVersion("1.3", 0), absent, "minimum 1.3"},
      {anyMin, ParseVersion("0", 65535), "maximum 0.0.0.0"},
  };
  for (const auto& c : cases) EXPECT_STREQ(DescribeVersionRange(c.min, c.max).GetString(), c.text);
}

}  // namespace

namespace {

TEST(ParseVersion, ZeroByteSeparatesLikeAnyOtherCharacter) {
  const char text[] = {'1', '\0', '2'};
  // The CString is built with an explicit length of 3, so it keeps the zero byte. A count of 2
  // shows the zero separates components instead of ending the text.
  const JreVersion version = ParseVersion(CString(text, 3), kMinimumFill);
  EXPECT_EQ(version.componentCount, 2);
  EXPECT_EQ(version.components[1], 2);
}

}  // namespace

namespace {

// A leading 1 followed by another component is the old numbering, whose second component is the
// feature version. Otherwise the first component is, as in "9-ea", which gives 9.
TEST(JavaFeatureVersion, OldAndNewNumbering) {
  struct Case {
    const char* text;
    int feature;
  } cases[] = {
      {"1.8.0_412", 8},
      {"1.6", 6},
      {"17.0.15", 17},
      {"25", 25},
      {"9-ea", 9},
      // "1" alone is Java 1, not the old numbering's prefix.
      {"1", 1},
      {"", 0},
      {"abc", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JavaFeatureVersion(ParseVersion(c.text, kMinimumFill)), c.feature) << c.text;
  }
}

}  // namespace
