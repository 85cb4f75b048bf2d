// The message a later launch hands to the first: any bytes survive, and broken messages are
// refused.
#include "launcher/single_instance.h"

#include <gtest/gtest.h>

namespace {

// The round trip must keep an empty argument, an embedded zero byte (the length-taking constructor
// keeps it), bytes that are not UTF-8, a 100000-byte text and a four-byte character.
TEST(Handover, KeepsEveryByteOfEveryText) {
  InstanceHandover given;
  given.folder = "C:\\Users\\\xC3\xA9l\xC3\xA8ve";
  given.arguments = {"", std::string("zero\0byte", 9), "\xFF\xFE not UTF-8",
                     std::string(100000, 'x'), "\xF0\x9F\x98\x80"};
  InstanceHandover taken;
  ASSERT_TRUE(DecodeHandover(EncodeHandover(given), taken));
  EXPECT_EQ(taken.folder, given.folder);
  EXPECT_EQ(taken.arguments, given.arguments);

  // The same taken is decoded into again, and its arguments come out empty, so decoding replaces
  // the five arguments already there instead of adding to them.
  InstanceHandover none;
  none.folder = "/";
  ASSERT_TRUE(DecodeHandover(EncodeHandover(none), taken));
  EXPECT_EQ(taken.folder, "/");
  EXPECT_TRUE(taken.arguments.empty());
}

// Each row is a cut-short, overlong or inconsistent message; decoding must fail rather than read
// past the bytes given or ignore extra ones.
TEST(Handover, RefusesBrokenMessages) {
  InstanceHandover given;
  given.folder = "/home";
  given.arguments = {"a", "bc"};
  const std::string whole = EncodeHandover(given);
  struct Row {
    const char* why;
    std::string bytes;
  };
  const Row rows[] = {
      {"empty", ""},
      {"cut in the count", whole.substr(0, 3)},
      {"cut in a length", whole.substr(0, 6)},
      {"cut in the last text", whole.substr(0, whole.size() - 1)},
      {"bytes after the last text", whole + "x"},
      {"no folder", std::string("\0\0\0\0", 4)},
      {"a count far beyond the bytes", std::string("\xFF\xFF\xFF\x7F\0\0\0\0", 8)},
      {"a length beyond the bytes", std::string("\1\0\0\0\xFF\xFF\xFF\xFF", 8)},
  };
  for (const Row& row : rows) {
    // A fresh taken for each row, so no earlier decode can affect the result.
    InstanceHandover taken;
    EXPECT_FALSE(DecodeHandover(row.bytes, taken)) << row.why;
  }
}

}  // namespace
