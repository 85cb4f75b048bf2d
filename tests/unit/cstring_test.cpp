// Tests of CString: empty and null, counted text, Left/Mid, appending, Find/Replace, buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/cstring.h"

namespace {

TEST(CString, EmptyAndNull) {
  const CString empty;
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty.GetString(), "");
  // Index 0 of an empty string reads its terminator.
  EXPECT_EQ(empty[0], '\0');
  // A null pointer, a zero count and a null pointer with a count all give the empty string.
  EXPECT_STREQ(CString(nullptr).GetString(), "");
  EXPECT_STREQ(CString("abc", 0).GetString(), "");
  EXPECT_STREQ(CString(nullptr, 3).GetString(), "");
  EXPECT_EQ(CString(""), empty);
}

TEST(CString, CountedTextKeepsZeroBytes) {
  const CString text("a\0b", 3);
  EXPECT_EQ(text.GetLength(), 3);
  EXPECT_EQ(text[1], '\0');
  EXPECT_EQ(text[2], 'b');
  // The terminator follows the counted bytes. Comparison covers the length and the zero byte, so
  // "a\0b" differs from "a".
  EXPECT_EQ(text[3], '\0');
  EXPECT_NE(text, CString("a"));
}

TEST(CString, LeftAndMid) {
  const CString text("launcher");
  EXPECT_STREQ(text.Left(3).GetString(), "lau");
  EXPECT_STREQ(text.Left(0).GetString(), "");
  EXPECT_STREQ(text.Left(100).GetString(), "launcher");
  EXPECT_STREQ(text.Mid(5).GetString(), "her");
  // A negative start is clamped to 0, giving "lau"; a count running past the end is cut to what
  // remains, giving "er".
  EXPECT_STREQ(text.Mid(-2, 3).GetString(), "lau");
  EXPECT_STREQ(text.Mid(6, 10).GetString(), "er");
  EXPECT_STREQ(text.Mid(8).GetString(), "");
}

TEST(CString, AppendsIncludingItself) {
  CString text("ab");
  text += CString("cd");
  text += "ef";
  text += static_cast<const char*>(nullptr);
  text += 'g';
  EXPECT_STREQ(text.GetString(), "abcdefg");
  // Appending the string to itself doubles it.
  text += text;
  EXPECT_STREQ(text.GetString(), "abcdefgabcdefg");
  // Appends a pointer into the string's own buffer at offset 10, "defg". The test expects those
  // bytes even if growing moves the buffer.
  text += text.GetString() + 10;
  EXPECT_STREQ(text.GetString(), "abcdefgabcdefgdefg");
  EXPECT_STREQ((CString("x") + CString("y")).GetString(), "xy");
  CString grown;
  std::string expected;
  // A thousand single-character appends make the buffer grow many times.
  for (int i = 0; i < 1000; ++i) {
    grown += static_cast<char>('a' + i % 26);
    expected += static_cast<char>('a' + i % 26);
  }
  EXPECT_EQ(std::string(grown.GetString()), expected);
  grown.Empty();
  EXPECT_TRUE(grown.IsEmpty());
  EXPECT_STREQ(grown.GetString(), "");
}

TEST(CString, ComparesBytesAndLength) {
  EXPECT_EQ(CString("abc"), CString("abc"));
  EXPECT_NE(CString("abc"), CString("abd"));
  EXPECT_NE(CString("abc"), CString("ab"));
  EXPECT_NE(CString(""), CString("a"));
}

TEST(CString, FindsAndReplaces) {
  CString path("C:/Program Files/Java/bin");
  EXPECT_EQ(path.Find(CString("Java")), 17);
  EXPECT_EQ(path.Find(CString("Java"), 18), -1);
  // An empty needle matches at the start position itself.
  EXPECT_EQ(path.Find(CString(""), 4), 4);
  EXPECT_EQ(path.Find(CString("x"), 100), -1);
  EXPECT_EQ(path.FindChar('/'), 2);
  EXPECT_EQ(path.FindChar('/', 3), 16);
  // The last '/' of "C:/Program Files/Java/bin" is at index 21.
  EXPECT_EQ(path.ReverseFind('/'), 21);
  EXPECT_EQ(path.ReverseFind('#'), -1);
  path.Replace('/', '\\');
  EXPECT_STREQ(path.GetString(), "C:\\Program Files\\Java\\bin");
}

TEST(CString, BufferForFilling) {
  CString text("abc");
  // GetBuffer(10) keeps the text and fills the rest up to index 10 with zeros. ReleaseBuffer()
  // with no length then takes the length up to the first zero, which is 6.
  char* buffer = text.GetBuffer(10);
  EXPECT_STREQ(buffer, "abc");
  for (int i = 3; i <= 10; ++i) EXPECT_EQ(buffer[i], '\0');
  std::memcpy(buffer, "filled", 6);
  text.ReleaseBuffer();
  EXPECT_EQ(text.GetLength(), 6);
  EXPECT_STREQ(text.GetString(), "filled");

  buffer = text.GetBuffer(2);  // never shorter than the text
  EXPECT_STREQ(buffer, "filled");
  // An explicit length shortens the text to 4, and a length beyond the text leaves it as it is.
  text.ReleaseBuffer(4);
  EXPECT_STREQ(text.GetString(), "fill");
  text.ReleaseBuffer(10);  // longer than the text: unchanged
  EXPECT_STREQ(text.GetString(), "fill");

  CString empty;
  // Even an empty string gives a buffer whose first byte is a terminator.
  buffer = empty.GetBuffer(0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer[0], '\0');
  empty.ReleaseBuffer();
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
