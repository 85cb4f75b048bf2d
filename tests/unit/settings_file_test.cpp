// Tests of the settings file: its path, reading values whole, and the POSIX INI and release
// readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/internal.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace {

using platform::SettingsNameRule;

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
  for (const auto& c : cases) {
    CString path;
    const bool ok = DeriveSettingsPath(c.module, c.rule, c.separator, path);
    EXPECT_EQ(ok, c.expected != nullptr) << c.module;
    if (ok && c.expected) {
      EXPECT_STREQ(path.GetString(), c.expected) << c.module;
    }
  }
}

TEST(FindIniValue, BehavesLikeTheWindowsReader) {
  struct Case {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;  // null: not found
    const char* why;
  } cases[] = {
      {"[Class Path]\nClass Path=a.jar\n", "Class Path", "Class Path", "a.jar", "plain"},
      {"[class path]\nCLASS PATH=a.jar", "Class Path", "Class Path", "a.jar", "names ignore case"},
      {"[ S ]\n  k  =  v w  \n", "S", "k", "v w", "blanks trimmed around names and values"},
      {"[S]\nk=\"quoted \"\n", "S", "k", "quoted ", "one pair of quotes removed"},
      {"[S]\nk='single'\n", "S", "k", "single", "single quotes too"},
      {"[S]\nk=\"unmatched'\n", "S", "k", "\"unmatched'", "unmatched quotes stay"},
      {"[S]\n;k=comment\nk=real\n", "S", "k", "real", "comment lines"},
      {"[S]\nk=first\nk=second\n", "S", "k", "first", "first key wins"},
      {"[S]\r\nk=crlf\r\n", "S", "k", "crlf", "CRLF"},
      {"[S]\rk=cr\r", "S", "k", "cr", "CR only"},
      {"\xEF\xBB\xBF[S]\nk=bom\n", "S", "k", "bom", "byte-order mark"},
      {"[S]\nother=1\n[T]\nk=t\n", "S", "k", nullptr, "key of another section"},
      {"[S]\nx=1\n[T]\n[S]\nk=again\n", "S", "k", "again", "repeated section"},
      {"[S]\nk\nk=after\n", "S", "k", "", "a line without = is the key, empty"},
      {"[S]\nkey\nk=after\n", "S", "k", "after", "a line without = of another key"},
      {"[S]\nk=a=b\n", "S", "k", "a=b", "only the first = splits"},
      {"[S]\nk=\n", "S", "k", "", "empty value"},
      {"k=before any section\n", "S", "k", nullptr, "no section"},
  };
  for (const auto& c : cases) {
    std::string value;
    const bool found = platform::posix::FindIniValue(c.text, c.section, c.key, value);
    EXPECT_EQ(found, c.expected != nullptr) << c.why;
    if (found && c.expected) {
      EXPECT_EQ(value, c.expected) << c.why;
    }
  }
}

TEST(FindIniValue, ZeroByteEndsTheValue) {
  std::string value;
  ASSERT_TRUE(platform::posix::FindIniValue(std::string("[S]\nk=ab\0cd\n", 11), "S", "k", value));
  EXPECT_EQ(value, "ab");
}

TEST(ReadIniString, ReadsValuesOfAnyLengthWhole) {
  TempFolder folder;
  for (size_t length : {0u, 1u, 254u, 255u, 256u, 511u, 512u, 5000u, 70000u}) {
    const std::string value(length, 'v');
    const std::string file = folder.Write("app.ini", "[S]\nk=" + value + "\n");
    EXPECT_EQ(std::string(ReadIniString(file.c_str(), "S", "k").GetString()), value) << length;
  }
  EXPECT_STREQ(ReadIniString((folder / "absent.ini").c_str(), "S", "k").GetString(), "");
}

TEST(ReadReleaseVersion, TakesJavaVersion) {
  EXPECT_EQ(platform::posix::ReadReleaseVersion("IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.15\"\n"),
            "17.0.15");
  EXPECT_EQ(platform::posix::ReadReleaseVersion("JAVA_VERSION=\"1.8.0_412\"\r\n"), "1.8.0_412");
  EXPECT_EQ(platform::posix::ReadReleaseVersion("JAVA_VERSION_DATE=\"2025\"\n"), "");
  EXPECT_EQ(platform::posix::ReadReleaseVersion(""), "");
}

}  // namespace
