// Tests of the tokenizing rule of the command line and the VM parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/arguments.h"

namespace {

// Copies each element into a std::vector of std::string, so EXPECT_EQ can compare a whole result
// list at once and print both lists when they differ.
std::vector<std::string> ToVector(const CStringArray& array) {
  std::vector<std::string> out;
  for (int i = 0; i < array.GetSize(); ++i) out.emplace_back(array[i].GetString());
  return out;
}

// One input text, the pieces it must yield in order, and a reason that is printed with any
// failure.
struct CommandLineCase {
  const char* line;
  std::vector<std::string> expected;
  const char* why;
};

TEST(SplitCommandLine, FollowsTheSplittingRules) {
  const CommandLineCase cases[] = {
      {"app.exe a b", {"a", "b"}, "plain"},
      {"\"C:\\Program Files\\App\\app.exe\" -nosplash x", {"-nosplash", "x"}, "quoted program"},
      {"app.exe a    b   ", {"a", "b"}, "runs of blanks separate once, trailing ones give nothing"},
      {"app.exe \"two words\" three", {"two words", "three"}, "quotes group"},
      {"app.exe \"ab\"cd", {"ab", "cd"}, "a character after the closing quote starts a piece"},
      {"app.exe ab\"cd ef\"", {"ab\"cd", "ef\""}, "a quote inside a piece is ordinary"},
      {"app.exe \"rest of the line", {"rest of the line"}, "unclosed quote takes the rest"},
      {"app.exe \"\"", {""}, "empty quoted piece"},
      {"app.exe \"\" \"\"", {"", ""}, "two empty pieces"},
      {"app.exe a \"", {"a", ""}, "lone quote at the end"},
      {"app.exe \"a\\\"b\"", {"a\\", "b\""}, "no escape character"},
      {"app.exe a\tb", {"a\tb"}, "tab does not separate"},
      {"app.exe\ta", {}, "the whole text is the program name"},
      {"C:\\Program Files\\App\\app.exe a", {"Files\\App\\app.exe", "a"}, "unquoted blank path"},
      {"app.exe    ", {}, "blanks only"},
      {"", {}, "empty"},
      {" \t app.exe x \r\n", {"x"}, "white space trimmed at both ends"},
  };
  // Each case gets a fresh array, so the expected list is the whole output. The first piece, the
  // program name, never appears in it: "app.exe a b" yields only {"a", "b"}.
  for (const CommandLineCase& c : cases) {
    CStringArray arguments;
    SplitCommandLine(c.line, arguments);
    EXPECT_EQ(ToVector(arguments), c.expected) << c.why << ": [" << c.line << "]";
  }
}

TEST(TokenizeArguments, AppendsWithoutRemoving) {
  const CommandLineCase cases[] = {
      {"-Xmx64m -Dp=1", {"-Xmx64m", "-Dp=1"}, "VM parameters"},
      {"", {}, "empty text appends nothing"},
      {" -Xmx64m", {"", "-Xmx64m"}, "a leading blank gives an empty first piece"},
      {"\"-Dname=a b\" -Dx", {"-Dname=a b", "-Dx"}, "quoted parameter keeps its blank"},
  };
  // Every case starts with "kept" already in the array, so a passing case proves that
  // TokenizeArguments appends to what is there and never clears it. For example, " -Xmx64m" must
  // leave {"kept", "", "-Xmx64m"}.
  for (const CommandLineCase& c : cases) {
    CStringArray pieces;
    pieces.Add("kept");
    TokenizeArguments(c.line, pieces);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(ToVector(pieces), expected) << c.why;
  }
}

TEST(StringArrayFind, IsWholeElementAndCaseSensitive) {
  // Elements 1 to 3 differ from "-nosplash" only by a suffix, by case or by a prefix, and the
  // exact text sits at both 4 and 5. So Find must match whole elements, case-sensitively, and
  // return the first match.
  CStringArray list;
  for (const char* item :
       {"x", "-nosplash=1", "-NoSplash", "--nosplash", "-nosplash", "-nosplash"}) {
    list.Add(item);
  }
  EXPECT_EQ(list.Find("-nosplash"), 4);
  EXPECT_EQ(list.Find("/nosplash"), -1);
  // None of the six elements is empty, so the empty text must find nothing rather than match at 0.
  EXPECT_EQ(list.Find(""), -1);
}

}  // namespace

namespace {

TEST(TokenizeArguments, ZeroByteInsideCountedTextIsAnOrdinaryCharacter) {
  // Scans run to the text's end, not to its first zero byte, and must always move on.
  CStringArray pieces;
  // The explicit length 5 keeps the zero byte inside the text; a plain C-string constructor would
  // stop after "a".
  TokenizeArguments(CString("a\0b c", 5), pieces);
  ASSERT_EQ(pieces.GetSize(), 2);
  // Compares a counted std::string of three bytes, because a C-string comparison would stop at the
  // zero byte and pass on "a" alone.
  EXPECT_EQ(std::string(pieces[0].GetString(), 3), std::string("a\0b", 3));
  EXPECT_STREQ(pieces[1].GetString(), "c");
}

}  // namespace
