// Tests of the settings file: its path, reading values whole, and the POSIX INI and release
// readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/release_file.h"
#include "platform/posix/internal.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace {

using platform::SettingsNameRule;

// A literal with its zero bytes: the whole array but the terminating zero.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the terminating zero, and building from a pointer and a length keeps the zero bytes
  // inside the literal that a plain char pointer would cut off.
  return std::string(text, N - 1);
}

// Under kLastDotOfPath the cut falls at the whole path's last dot, so "C:\\tools.old\\app" gives
// "C:\\tools.ini", and a path with no dot gives no settings path. Under kLastDotOfFileName only
// the file name's dot counts, even a leading one ("/opt/app/.hidden" gives "/opt/app/.ini"), and
// only the given separator ends a folder.
TEST(DeriveSettingsPath, CutsAfterTheLastDot) {
  struct Case {
    const char* module;
    SettingsNameRule rule;
    char separator;
    const char* expected;  // null: no settings path
  } cases[] = {
      // Windows: the last "." of the whole path, even inside a folder's name.
      {"C:\\apps\\app.exe", SettingsNameRule::kLastDotOfPath, '\\', "C:\\apps\\app.ini"},
      {"C:\\apps\\app.bin.exe", SettingsNameRule::kLastDotOfPath, '\\', "C:\\apps\\app.bin.ini"},
      {"C:\\apps\\app.", SettingsNameRule::kLastDotOfPath, '\\', "C:\\apps\\app.ini"},
      {"C:\\tools.old\\app", SettingsNameRule::kLastDotOfPath, '\\', "C:\\tools.ini"},
      {"C:\\tools\\app", SettingsNameRule::kLastDotOfPath, '\\', nullptr},
      {"C:\\apps\\MyApp.com", SettingsNameRule::kLastDotOfPath, '\\', "C:\\apps\\MyApp.ini"},
      // POSIX: the file name's own last ".", else ".ini" appended.
      {"/opt/app/app", SettingsNameRule::kLastDotOfFileName, '/', "/opt/app/app.ini"},
      {"/opt/tools.old/app", SettingsNameRule::kLastDotOfFileName, '/', "/opt/tools.old/app.ini"},
      {"/opt/app/app.bin", SettingsNameRule::kLastDotOfFileName, '/', "/opt/app/app.ini"},
      {"/opt/app/app.", SettingsNameRule::kLastDotOfFileName, '/', "/opt/app/app.ini"},
      {"/opt/app/.hidden", SettingsNameRule::kLastDotOfFileName, '/', "/opt/app/.ini"},
      // The file-name rule with the Windows separator: a "/" is then no separator.
      {"C:\\tools.old\\app", SettingsNameRule::kLastDotOfFileName, '\\', "C:\\tools.old\\app.ini"},
      {"C:\\a/b.c\\app", SettingsNameRule::kLastDotOfFileName, '\\', "C:\\a/b.c\\app.ini"},
  };
  // ok is always compared; the path is compared only when a path was both made and expected.
  for (const auto& c : cases) {
    CString path;
    const bool ok = DeriveSettingsPath(c.module, c.rule, c.separator, path);
    EXPECT_EQ(ok, c.expected != nullptr) << c.module;
    if (ok && c.expected) {
      EXPECT_STREQ(path.GetString(), c.expected) << c.module;
    }
  }
}

// The least obvious rules: no line is a comment, the first key and the first section of a name
// win, a lone CR ends a line, a UTF-8 mark on the header's line spoils the header, text with a
// UTF-16 mark is turned into UTF-8, and a zero byte cuts a value before its quotes are looked at.
TEST(FindIniValue, BehavesLikeTheWindowsReader) {
  // Each rule as GetPrivateProfileStringA has it under Wine;
  // tests/windows/ini_differential_tests.py checks the same rules on thousands of files against
  // Wine itself.
  struct Case {
    // A std::string, so that the zero bytes built with Bytes reach the reader.
    std::string text;
    const char* section;
    const char* key;
    const char* expected;  // null: not found
    const char* why;
  } cases[] = {
      {"[Class Path]\nClass Path=a.jar\n", "Class Path", "Class Path", "a.jar", "plain"},
      {"[class path]\nCLASS PATH=a.jar", "Class Path", "Class Path", "a.jar", "names ignore case"},
      {"[\xC9]\n\xE9=v\n", "\xC9", "\xC9", nullptr, "only ASCII letters ignore case"},
      {"[ S ]\n  k  =  v w  \n", "S", "k", "v w", "blanks trimmed around names and values"},
      {"[S]\nk=v\n", " S\t", "\vk\x1a", "v", "blanks trimmed around the names asked for"},
      {"[S]\nk=\"quoted \"\n", "S", "k", "quoted ", "one pair of quotes removed"},
      {"[S]\nk='single'\n", "S", "k", "single", "single quotes too"},
      {"[S]\nk=\"unmatched'\n", "S", "k", "\"unmatched'", "unmatched quotes stay"},
      {"[S]\nk=\"\n", "S", "k", "\"", "a lone quote stays"},
      {"[S]\nk=\"\"\"\n", "S", "k", "\"", "only the outer pair goes"},
      {"[S]\n;k=comment\nk=real\n", "S", "k", "real", "a comment-like line is another key"},
      {"[S]\n;k=comment\n", "S", ";k", "comment", "no comment lines: \";k\" is a name"},
      {"[S]\nk=first\nk=second\n", "S", "k", "first", "first key wins"},
      {"[S]\r\nk=crlf\r\n", "S", "k", "crlf", "CRLF"},
      {"[S]\rk=cr\r", "S", "k", "cr", "CR only"},
      {"[S]\nk=a\rb\n", "S", "k", "a", "a CR alone ends the line"},
      {"[S]\nother=1\n[T]\nk=t\n", "S", "k", nullptr, "key of another section"},
      {"[S]\nx=1\n[T]\n[S]\nk=again\n", "S", "k", nullptr, "only the first section of a name"},
      {"[S]\nk=1\n[s]\nk=2\n", "S", "k", "1", "a repeat in another case is no new section"},
      {"[S]\nk\nk=after\n", "S", "k", "", "a line without = is the key, empty"},
      {"[S]\nkey\nk=after\n", "S", "k", "after", "a line without = of another key"},
      {"[S]\nk=a=b\n", "S", "k", "a=b", "only the first = splits"},
      {"[S]\nk=\n", "S", "k", "", "empty value"},
      {"k=before any section\n", "S", "k", nullptr, "no section"},
      {"k=top\n[]\nk=header\n", "", "k", "top", "the lines before any header: empty name"},
      // Headers.
      {"[T]\n[S\nk=v\n", "T", "k", "v", "a header without ] is a key line"},
      {"[T]\n[S\nk=v\n", "S", "k", nullptr, "so it opens no section"},
      {"[S]junk\nk=v\n", "S", "k", "v", "text after ] is ignored"},
      {"[S]x]\nk=v\n", "S]x", "k", "v", "the name runs to the last ]"},
      {"  [S]\nk=v\n", "S", "k", "v", "an indented header"},
      {"[\x1a\vS\f]\nk=v\n", "S", "k", "v", "control blanks trimmed in the header"},
      {"\x01[S]\nk=v\n", "S", "k", nullptr, "a header must start its line"},
      // Trailing and leading controls.
      {"[S]\nk=Main\f\n", "S", "k", "Main", "trailing form feed"},
      {"[S]\nk=Main\v\n", "S", "k", "Main", "trailing vertical tab"},
      {"[S]\nk=Main\x1a\n", "S", "k", "Main", "trailing Ctrl-Z"},
      {"[S]\n\f\v\x1ak\f\v\x1a=\f\v\x1a v", "S", "k", "v", "controls trimmed at every end"},
      {"[S]\nk=v\x01\x1c\x7f\n", "S", "k", "v\x01\x1c\x7f", "other controls stay"},
      {"[S]\nk=v\xA0\n", "S", "k", "v\xA0", "bytes above ASCII stay"},
      // Byte-order marks.
      {"\xEF\xBB\xBF[S]\nk=bom\n", "S", "k", nullptr, "a UTF-8 mark is text: no header"},
      {"\xEF\xBB\xBF\n[S]\nk=bom\n", "S", "k", "bom", "UTF-8 mark on a line of its own"},
      {Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0\xE9\0\x2D\x4E\x3D\xD8\x00\xDE"), "S", "k",
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "UTF-16LE read as UTF-8"},
      {Bytes("\xFE\xFF\0[\0S\0]\0\r\0k\0=\0v\xD8\x00\0\x0c"), "S", "k", "v\xEF\xBF\xBD",
       "UTF-16BE; a half surrogate is U+FFFD; Ctrl-L trimmed"},
      {Bytes("\xFF\xFE[\0S\0]\0\n\0k\0=\0v\0w"), "S", "k", "v", "an odd last byte is no character"},
      {Bytes("[\0S\0]\0\n\0k\0=\0v\0"), "S", "k", nullptr, "UTF-16 without a mark is 8-bit text"},
      // Zero bytes: names and values are cut there after trimming, and before the quotes.
      {Bytes("[S]\nk=ab\0cd\n"), "S", "k", "ab", "a zero byte ends the value"},
      {Bytes("[S]\nk=\"x\0\"\n"), "S", "k", "\"x", "quotes looked at after the cut"},
      {Bytes("[S]\nk=a \0\n"), "S", "k", "a ", "blank before the zero stays"},
      {Bytes("[S]\nk\0x=w\nk=v\n"), "S", "k", "w", "a zero byte ends the key name"},
      {Bytes("[S\0x]\nk=v\n"), "S", "k", "v", "a zero byte ends the section name"},
  };
  // value starts as "unchanged" and is compared only when found, so what the reader leaves in it
  // after a miss is not checked.
  for (const auto& c : cases) {
    std::string value = "unchanged";
    const bool found = platform::posix::FindIniValue(c.text, c.section, c.key, value);
    EXPECT_EQ(found, c.expected != nullptr) << c.why;
    if (found && c.expected) {
      EXPECT_EQ(value, c.expected) << c.why;
    }
  }
}

// Lengths just either side of 256 and 512, and up to 70000, check that a value comes back whole at
// every size tried; the same file is rewritten for each length.
TEST(ReadIniString, ReadsValuesOfAnyLengthWhole) {
  TempFolder folder;
  for (size_t length : {0u, 1u, 254u, 255u, 256u, 511u, 512u, 5000u, 70000u}) {
    const std::string value(length, 'v');
    const std::string file = folder.Write("app.ini", "[S]\nk=" + value + "\n");
    EXPECT_EQ(std::string(ReadIniString(file.c_str(), "S", "k").GetString()), value) << length;
  }
  // A file that does not exist reads as the empty string.
  EXPECT_STREQ(ReadIniString((folder / "absent.ini").c_str(), "S", "k").GetString(), "");
}

// The rows show the value of the JAVA_VERSION key with its quotes removed, a CRLF ending coping,
// JAVA_VERSION_DATE not matching, and empty text giving "".
TEST(ReadReleaseVersion, TakesJavaVersion) {
  EXPECT_EQ(ReadReleaseVersion("IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.15\"\n"), "17.0.15");
  EXPECT_EQ(ReadReleaseVersion("JAVA_VERSION=\"1.8.0_412\"\r\n"), "1.8.0_412");
  EXPECT_EQ(ReadReleaseVersion("JAVA_VERSION_DATE=\"2025\"\n"), "");
  EXPECT_EQ(ReadReleaseVersion(""), "");
}

}  // namespace
