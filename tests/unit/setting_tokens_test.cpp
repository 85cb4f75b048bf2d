// The settings tokens as tables, with POSIX and Windows rows: the launcher's and the user's
// folders, environment variables with and without a default, and text that only looks like one.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "settings/setting_tokens.h"

namespace {

// Folders and variables as a table gives them; a folder or variable not in it cannot be had.
class TableLookup : public TokenLookup {
 public:
  // Any SettingFolder left out of this map makes Folder fail, which is how the failure tests
  // starve a token.
  std::map<SettingFolder, std::string> folders;
  std::map<std::string, std::string> variables;
  // Counts every call to either method; it is mutable so that the const overrides can count.
  // AsksOnlyForWhatAValueUses reads it.
  mutable int asked = 0;

  // On a miss it returns false and leaves path untouched.
  bool Folder(SettingFolder folder, CString& path) const override {
    ++asked;
    const auto found = folders.find(folder);
    if (found == folders.end()) return false;
    path = found->second.c_str();
    return true;
  }
  // A variable mapped to "" is still found, so a set but empty variable stays distinct from an
  // unset one ("EMPTY" against "UNSET").
  bool Environment(const CString& name, CString& value) const override {
    ++asked;
    const auto found = variables.find(name.GetString());
    if (found == variables.end()) return false;
    value = found->second.c_str();
    return true;
  }
};

// The config folder ends in "/" so that the rows can check the trailing separator is dropped;
// "EMPTY" is set to nothing, and "SPACED" holds a blank.
TableLookup Posix() {
  TableLookup lookup;
  lookup.folders = {{SettingFolder::kAppDir, "/opt/app"},
                    {SettingFolder::kUserConfig, "/home/u/.config/"},
                    {SettingFolder::kUserData, "/home/u/.local/share"},
                    {SettingFolder::kUserCache, "/home/u/.cache"},
                    {SettingFolder::kUserHome, "/home/u"}};
  lookup.variables = {{"ACME", "/srv/acme"}, {"EMPTY", ""}, {"SPACED", "a b"}};
  return lookup;
}

// The application and cache folders end in a backslash and the home folder is a drive root, so
// "$USERHOME\\x" becomes "C:\\x": the root's own backslash goes and the written one stays.
TableLookup Windows() {
  TableLookup lookup;
  lookup.folders = {{SettingFolder::kAppDir, "C:\\Program Files\\App\\"},
                    {SettingFolder::kUserConfig, "C:\\Users\\u\\AppData\\Roaming"},
                    {SettingFolder::kUserData, "C:\\Users\\u\\AppData\\Local"},
                    {SettingFolder::kUserCache, "C:\\Users\\u\\AppData\\Local\\"},
                    {SettingFolder::kUserHome, "C:\\"}};
  lookup.variables = {{"ACME", "D:\\acme"}};
  return lookup;
}

// The expected text and the reason that is printed when the result differs.
struct Case {
  const char* value;
  const char* expected;
  const char* why;
};

// ASSERT_TRUE returns from this helper only, printing the token that could not be had; the result
// is compared only after a successful expansion.
void Expect(const TableLookup& lookup, char separator, const Case& c) {
  CString result;
  CString failed;
  ASSERT_TRUE(ExpandSettingTokens(c.value, lookup, separator, result, failed))
      << c.value << ": " << failed.GetString();
  EXPECT_STREQ(result.GetString(), c.expected) << c.why;
}

// Worked rows: in "$$APPDIR" the first dollar starts no token and stays, so the result is
// "$/opt/app". In "$APPDIRx" the token ends at its last letter, so no separator is needed after
// it. In "${env:UNSET:-$USERHOME/x}" the default is expanded in its turn.
TEST(SettingTokens, PosixRowsExpandEveryTokenAndNothingElse) {
  const Case cases[] = {
      {"lib/app.jar", "lib/app.jar", "no token"},
      {"$APPDIR/lib/app.jar", "/opt/app/lib/app.jar", "the launcher's folder"},
      {"-Dhome=$APPDIR \"-Dx=$APPDIR/a b\"", "-Dhome=/opt/app \"-Dx=/opt/app/a b\"", "each one"},
      {"$APPDIR", "/opt/app", "alone"},
      {"$APPDIRx", "/opt/appx", "a token needs no separator after it"},
      {"$$APPDIR", "$/opt/app", "a dollar before a token stays"},
      {"$USERCONFIG/Acme/app.options", "/home/u/.config/Acme/app.options",
       "the trailing separator of the folder goes"},
      {"$USERDATA/a:$USERCACHE/b:$USERHOME/c", "/home/u/.local/share/a:/home/u/.cache/b:/home/u/c",
       "each user folder"},
      {"${env:ACME}/lib", "/srv/acme/lib", "a variable"},
      {"${env:ACME:-/opt}/lib", "/srv/acme/lib", "a set variable wins over its default"},
      {"${env:UNSET:-/opt/x}", "/opt/x", "an unset variable takes its default"},
      {"${env:EMPTY:-fallback}", "fallback", "an empty variable takes its default too"},
      {"${env:EMPTY}", "", "an empty variable without a default is empty"},
      {"${env:UNSET:-}", "", "an empty default"},
      {"${env:UNSET:-$USERHOME/x}", "/home/u/x", "the default's own tokens"},
      {"-Dx=${env:SPACED}", "-Dx=a b", "a value with blanks is kept whole"},
      // Only the exact tokens: other cases, parts, shell and Windows variables stay as written.
      {"$appdir/a.jar", "$appdir/a.jar", "lower case"},
      {"$UserConfig/a", "$UserConfig/a", "mixed case"},
      {"$APPDI/a.jar", "$APPDI/a.jar", "part of a token"},
      {"$HOME/a.jar", "$HOME/a.jar", "a shell variable"},
      {"$USER/a", "$USER/a", "a token's start"},
      {"%APPDATA%\\a", "%APPDATA%\\a", "a Windows variable"},
      {"app.Main$Inner", "app.Main$Inner", "an inner class"},
      {"app.Outer$1", "app.Outer$1", "an anonymous class"},
      {"http://h/a%20b$x", "http://h/a%20b$x", "URL-encoded text"},
      {"${ACME}", "${ACME}", "a shell form without env:"},
      {"${ENV:ACME}", "${ENV:ACME}", "env: in another case"},
      {"${env:ACME", "${env:ACME", "no closing brace"},
      {"a\\b$", "a\\b$", "a dollar at the end"},
      {"", "", "empty"},
  };
  // '/' is the separator trimmed from the end of a folder before its text is inserted.
  const TableLookup lookup = Posix();
  for (const Case& c : cases) Expect(lookup, '/', c);
}

TEST(SettingTokens, WindowsRowsStripEitherSeparator) {
  const Case cases[] = {
      {"$APPDIR\\lib\\a.jar;$APPDIR\\lib\\b.jar",
       "C:\\Program Files\\App\\lib\\a.jar;C:\\Program Files\\App\\lib\\b.jar", "both entries"},
      {"$USERCONFIG\\Acme\\app.options", "C:\\Users\\u\\AppData\\Roaming\\Acme\\app.options",
       "roaming folder"},
      {"$USERCACHE\\c", "C:\\Users\\u\\AppData\\Local\\c", "trailing backslash goes"},
      {"$USERHOME\\x", "C:\\x", "a drive's root"},
      {"${env:ACME}\\lib", "D:\\acme\\lib", "a variable"},
      {"%APPDATA%\\Acme", "%APPDATA%\\Acme", "Windows' own syntax is not a token"},
  };
  const TableLookup lookup = Windows();
  for (const Case& c : cases) Expect(lookup, '\\', c);

  // A backslash is a file name character on POSIX: only "/" goes there.
  TableLookup posix;
  // With '/' as the separator a trailing backslash is part of the folder's name, so it is kept and
  // the written "/" follows it.
  posix.folders = {{SettingFolder::kUserHome, "/home/odd\\"}};
  Expect(posix, '/', {"$USERHOME/x", "/home/odd\\/x", "backslash kept on POSIX"});
}

// failed holds the token as it was written, braces and "env:" included. "${env:}", which has no
// name, fails. A token inside a default fails when that default is taken. With several tokens, the
// first one that cannot be had is named, after $APPDIR has succeeded.
TEST(SettingTokens, FailuresNameTheTokenAsWritten) {
  struct Failure {
    const char* value;
    const char* token;
  } cases[] = {
      {"$USERCONFIG/a", "$USERCONFIG"},
      {"-Dx=${env:UNSET}/y", "${env:UNSET}"},
      {"${env:}", "${env:}"},
      {"${env:UNSET:-$USERDATA/x}", "$USERDATA"},
      {"$APPDIR/a:$USERCACHE/b", "$USERCACHE"},
  };
  // Only the application folder and no variables, so every other folder token and every variable
  // lookup fails.
  TableLookup lookup;
  lookup.folders = {{SettingFolder::kAppDir, "/opt/app"}};
  for (const Failure& c : cases) {
    CString result = "unchanged";
    CString failed;
    EXPECT_FALSE(ExpandSettingTokens(c.value, lookup, '/', result, failed)) << c.value;
    EXPECT_STREQ(failed.GetString(), c.token) << c.value;
  }
}

// "plain $x %y%" holds no token, so the lookup is never asked. In the second value ACME is set, so
// only the variable is asked for and $USERHOME in the unused default is never looked up.
TEST(SettingTokens, AsksOnlyForWhatAValueUses) {
  TableLookup lookup = Posix();
  CString result;
  CString failed;
  ASSERT_TRUE(ExpandSettingTokens("plain $x %y%", lookup, '/', result, failed));
  EXPECT_EQ(lookup.asked, 0);
  ASSERT_TRUE(ExpandSettingTokens("${env:ACME:-$USERHOME}", lookup, '/', result, failed));
  EXPECT_EQ(lookup.asked, 1) << "a default is expanded only when it is taken";
}

}  // namespace
