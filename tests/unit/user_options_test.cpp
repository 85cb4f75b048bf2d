// The rules of the user's options file, the heap share and the versioned parameter keys, as
// tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/user_options.h"

namespace {

// Builds the CString from the data and its length, so every byte of the test text reaches the
// parser.
std::vector<std::string> Lines(const std::string& text) {
  CStringArray options;
  ParseUserOptionLines(CString(text.data(), static_cast<int>(text.size())), options);
  std::vector<std::string> out;
  for (int i = 0; i < options.GetSize(); ++i) out.emplace_back(options[i].GetString());
  return out;
}

// Tabs and blanks are trimmed at both ends and a carriage return before the line feed is dropped.
// A line is a comment only if # comes first after trimming, so # later in a line is kept.
TEST(UserOptionLines, OneOptionPerLineTrimmedWithCommentsSkipped) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
    const char* why;
  } cases[] = {
      {"-Xmx2g\n-Dx=1\n", {"-Xmx2g", "-Dx=1"}, "plain lines"},
      {"-Xmx2g\r\n-Dx=1\r\n", {"-Xmx2g", "-Dx=1"}, "CRLF"},
      {"  -Xmx2g \t\n\t-Dx=1", {"-Xmx2g", "-Dx=1"}, "blanks at both ends, no final newline"},
      {"-Dtitle=a  b c\n", {"-Dtitle=a  b c"}, "blanks inside kept"},
      {"\"-Dq=a b\"\n", {"\"-Dq=a b\""}, "no quote rules"},
      {"# comment\n\n   \n  # indented comment\n-Da=1 # not a comment\n",
       {"-Da=1 # not a comment"},
       "comments and empty lines"},
      {"", {}, "empty file"},
      {"\n\r\n", {}, "only line ends"},
      {"-Dname=gr\xC3\xBC\xC3\x9F\n", {"-Dname=gr\xC3\xBC\xC3\x9F"}, "bytes kept"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.text), c.expected) << c.why;
}

// Without the mark removed first, the first option would start with it, and a first-line comment
// would not begin with # and would count as an option.
TEST(UserOptionLines, ByteOrderMarkIsNotPartOfTheFirstOption) {
  EXPECT_EQ(Lines(WithoutByteOrderMark("\xEF\xBB\xBF-Xmx1g\n")),
            std::vector<std::string>{"-Xmx1g"});
  EXPECT_EQ(Lines(WithoutByteOrderMark("\xEF\xBB\xBF# only a comment\n")),
            std::vector<std::string>{});
  EXPECT_EQ(WithoutByteOrderMark("-Xmx1g"), "-Xmx1g");
  EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB"), "\xEF\xBB") << "a cut mark is no mark";
}

// Only plain digits from 1 to 90 pass: "05" gives 5 but "025", a sign, a percent sign or a
// fraction are refused.
TEST(HeapPercent, OnlyWholeNumbersFromOneToNinety) {
  const struct {
    const char* text;
    // Zero can mark a refused row because 0 itself is refused.
    int expected;  // 0: ignored
  } cases[] = {{"1", 1},  {"25", 25}, {"90", 90}, {"05", 5}, {"0", 0}, {"91", 0},  {"100", 0},
               {"-5", 0}, {"25%", 0}, {"2.5", 0}, {"", 0},   {"x", 0}, {"+25", 0}, {"025", 0}};
  for (const auto& c : cases) {
    // The percent is only compared when parsing succeeds, since a refused text leaves it
    // unchecked.
    int percent = 0;
    const bool valid = ParseHeapPercent(c.text, percent);
    EXPECT_EQ(valid, c.expected != 0) << c.text;
    if (valid) {
      EXPECT_EQ(percent, c.expected) << c.text;
    }
  }
}

// The result is the percent of physical memory in whole mebibytes, rounded down: 90% of 64 GiB is
// 58982.4 and gives 58982, and 50% of 3.5 GiB gives 1792.
TEST(HeapPercent, ShareOfMemoryInMegabytesWithTheThirtyTwoBitCap) {
  const unsigned long long gib = 1024ULL * 1024 * 1024;
  const struct {
    int percent;
    unsigned long long physical;
    int bits;
    const char* expected;
  } cases[] = {
      {25, 16 * gib, 64, "-Xmx4096m"},
      {50, 3 * gib + 512 * 1024 * 1024ULL, 64, "-Xmx1792m"},
      {90, 64 * gib, 64, "-Xmx58982m"},
      {25, 2 * gib, 32, "-Xmx512m"},
      {50, 16 * gib, 32, "-Xmx1024m"},                        // capped
      {90, 1024ULL * 1024 * 1024 * 1024, 64, "-Xmx943718m"},  // a terabyte, no overflow
      {1, 1024 * 1024, 64, "-Xmx1m"},                         // never zero
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(HeapShareOption(c.percent, c.physical, HeapCapMegabytes(c.bits)).GetString(),
                 c.expected)
        << c.percent << "% of " << c.physical << " at " << c.bits << " bits";
  }
}

// The key is "Virtual Machine Parameters " followed by the feature number and a plus sign.
TEST(VersionedParameters, KeyNames) {
  EXPECT_STREQ(VersionedParametersKey(9).GetString(), "Virtual Machine Parameters 9+");
  EXPECT_STREQ(VersionedParametersKey(11).GetString(), "Virtual Machine Parameters 11+");
  EXPECT_STREQ(VersionedParametersKey(25).GetString(), "Virtual Machine Parameters 25+");
}

}  // namespace
