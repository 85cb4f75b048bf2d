// The settings extensions as tables: class path wildcards (Windows and POSIX rows),
// the module options' one-word form, and the sun.java.command option.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "settings/settings_extensions.h"
#include "support/temp_folder.h"

namespace {

// Copies the CString array into standard strings so that EXPECT_EQ can compare whole lists and
// print them on failure.
std::vector<std::string> ToVector(const CStringArray& array) {
  std::vector<std::string> out;
  for (int i = 0; i < array.GetSize(); ++i) out.emplace_back(array[i].GetString());
  return out;
}

// The folders the fake lister knows, and every folder it was asked for.
std::map<std::string, std::vector<std::string>> gFolders;
// Every folder argument in call order, unknown folders included; each case clears it first.
std::vector<std::string> gListed;

bool FakeList(const char* folder, CStringArray& names) {
  gListed.emplace_back(folder);
  const auto found = gFolders.find(folder);
  if (found == gFolders.end()) return false;
  for (const std::string& name : found->second) names.Add(name.c_str());
  return true;
}

// From the mixed list only names ending in ".jar" or ".JAR" are kept, ".jar" alone included;
// "x.Jar", "jar", "z.jar.bak" and "notes.txt" are dropped. The kept names come in byte order:
// ".jar", "B.jar", "C.JAR", "a.jar", "b.jar", because '.' and capitals sort before small letters.
TEST(ExpandClassPathWildcards, ExpandsAsTheJavaCommandInNameOrder) {
  const std::vector<std::string> mixed = {"b.jar", "notes.txt", "a.jar",     "C.JAR", "x.Jar",
                                          "jar",   ".jar",      "z.jar.bak", "B.jar"};
  // Keys keep the trailing separator because the lister is handed the entry's text before the "*",
  // separator included; a bare "*" lists "".
  gFolders = {
      {"lib/", mixed},
      {"lib\\", mixed},
      {"C:\\App\\lib\\", {"2.jar", "1.jar"}},
      {"", {"here.jar", "x"}},
      {"empty/", {}},
      {"text/", {"readme.txt"}},
      {"a/", {"a.jar"}},
      {"C:\\App\\lib/", {"s.jar"}},
  };
  // listed is the exact sequence of folders the lister must be asked for; an empty list means the
  // entry was left alone without listing.
  struct Case {
    const char* classPath;
    char listSeparator;
    char pathSeparator;
    const char* expected;
    std::vector<std::string> listed;
  } cases[] = {
      // POSIX rows.
      {"app.jar", ':', '/', "app.jar", {}},
      {"lib/*", ':', '/', "lib/.jar:lib/B.jar:lib/C.JAR:lib/a.jar:lib/b.jar", {"lib/"}},
      {"classes:lib/*:x.jar",
       ':',
       '/',
       "classes:lib/.jar:lib/B.jar:lib/C.JAR:lib/a.jar:lib/b.jar:x.jar",
       {"lib/"}},
      {"*", ':', '/', "here.jar", {""}},
      {"a.jar:empty/*:b.jar", ':', '/', "a.jar:b.jar", {"empty/"}},
      {"text/*:b.jar", ':', '/', "b.jar", {"text/"}},
      {"a.jar:missing/*", ':', '/', "a.jar", {"missing/"}},
      {"empty/*", ':', '/', "", {"empty/"}},
      {"lib/*.jar", ':', '/', "lib/*.jar", {}},
      {"lib/x*", ':', '/', "lib/x*", {}},
      {"lib/**", ':', '/', "lib/**", {}},
      {"lib/*/a.jar", ':', '/', "lib/*/a.jar", {}},
      // A backslash is a character of the name on POSIX.
      {"lib\\*", ':', '/', "lib\\*", {}},
      {"a.jar::b.jar:", ':', '/', "a.jar::b.jar:", {}},
      {"a/*:a/*", ':', '/', "a/a.jar:a/a.jar", {"a/", "a/"}},
      // Windows rows: either separator ends the folder part, which is kept as written.
      {"lib\\*;x.jar",
       ';',
       '\\',
       "lib\\.jar;lib\\B.jar;lib\\C.JAR;lib\\a.jar;lib\\b.jar;x.jar",
       {"lib\\"}},
      {"C:\\App\\lib\\*", ';', '\\', "C:\\App\\lib\\1.jar;C:\\App\\lib\\2.jar", {"C:\\App\\lib\\"}},
      {"C:\\App\\lib/*", ';', '\\', "C:\\App\\lib/s.jar", {"C:\\App\\lib/"}},
      {"*;app.jar", ';', '\\', "here.jar;app.jar", {""}},
      {"C:*", ';', '\\', "C:*", {}},
      {"lib\\*.jar;lib\\x*", ';', '\\', "lib\\*.jar;lib\\x*", {}},
      {"empty\\*;a.jar", ';', '\\', "a.jar", {"empty\\"}},
  };
  // The last Windows row lists "empty\\", which the initializer above does not hold.
  gFolders["empty\\"] = {};
  for (const auto& c : cases) {
    // Cleared for each case so that listed compares only this case's calls.
    gListed.clear();
    const CString result =
        ExpandClassPathWildcards(c.classPath, c.listSeparator, c.pathSeparator, FakeList);
    EXPECT_STREQ(result.GetString(), c.expected) << c.classPath;
    EXPECT_EQ(gListed, c.listed) << c.classPath;
  }
}

// From the real folder, the readme and the jar inside "sub" are left out, and a folder named
// "classes.jar" is listed like a file. The result comes in byte order: "A.jar", "a.JAR", "b.jar",
// "classes.jar". The empty folder and the missing one add nothing.
TEST(ExpandClassPathWildcards, ListsRealFolders) {
  TempFolder folder;
  folder.Write("lib/b.jar", "");
  folder.Write("lib/a.JAR", "");
  folder.Write("lib/A.jar", "");
  folder.Write("lib/readme.txt", "");
  folder.Write("lib/sub/inner.jar", "");
  // A folder named like a jar counts, as it does for the java command.
  std::filesystem::create_directories(folder / "lib/classes.jar");
  std::filesystem::create_directories(folder / "none");
  const std::string lib = folder / "lib/";
  // The entries are joined with ':' and the expected text uses '/', so this test matches only
  // where the platform's list separator is ':' and its path separator is '/'.
  const std::string classPath = lib + "*:" + folder.path() + "/none/*:" + folder.path() + "/x/*";
  const CString result =
      ExpandClassPathWildcards(classPath.c_str(), platform::kPathListSeparator,
                               platform::kPathSeparator, platform::ListFolderFiles);
  EXPECT_EQ(std::string(result.GetString()),
            lib + "A.jar:" + lib + "a.JAR:" + lib + "b.jar:" + lib + "classes.jar");

  // An existing empty folder lists successfully with no names; a missing folder fails.
  CStringArray names;
  EXPECT_TRUE(platform::ListFolderFiles((folder / "none/").c_str(), names));
  EXPECT_TRUE(names.IsEmpty());
  EXPECT_FALSE(platform::ListFolderFiles((folder / "x/").c_str(), names));
}

// "-p" is joined as "--module-path=", a name that ends the list stays alone, an empty next word
// gives "--add-opens=", and "--class-path", "-cp" and upper-case names are not joined.
TEST(RewriteModuleOptions, JoinsTheTwoWordFormsOnly) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  } cases[] = {
      {{"-Xmx64m", "--add-opens", "java.base/java.lang=ALL-UNNAMED", "-Dx=1"},
       {"-Xmx64m", "--add-opens=java.base/java.lang=ALL-UNNAMED", "-Dx=1"}},
      {{"--module-path", "mods", "-p", "more", "--upgrade-module-path", "up"},
       {"--module-path=mods", "--module-path=more", "--upgrade-module-path=up"}},
      {{"--add-modules", "jdk.httpserver", "--limit-modules", "java.base", "--add-exports",
        "java.base/sun.nio.ch=ALL-UNNAMED", "--add-reads", "m=ALL-UNNAMED", "--patch-module",
        "java.base=p.jar", "--enable-native-access", "ALL-UNNAMED"},
       {"--add-modules=jdk.httpserver", "--limit-modules=java.base",
        "--add-exports=java.base/sun.nio.ch=ALL-UNNAMED", "--add-reads=m=ALL-UNNAMED",
        "--patch-module=java.base=p.jar", "--enable-native-access=ALL-UNNAMED"}},
      // The value is the next word whatever it looks like, as for the java command.
      {{"--add-modules", "--add-opens", "x"}, {"--add-modules=--add-opens", "x"}},
      // The one-word forms, the last word, other names and other cases stay.
      {{"--add-opens=a=b", "--add-modules=m"}, {"--add-opens=a=b", "--add-modules=m"}},
      {{"-Dx=1", "--add-opens"}, {"-Dx=1", "--add-opens"}},
      {{"--class-path", "a.jar", "-cp", "b", "--ADD-OPENS", "c", "-P", "d"},
       {"--class-path", "a.jar", "-cp", "b", "--ADD-OPENS", "c", "-P", "d"}},
      {{"--add-opens", ""}, {"--add-opens="}},
      {{}, {}},
  };
  // The first option is streamed only so that a failure shows which case broke; an empty case
  // prints nothing.
  for (const auto& c : cases) {
    CStringArray options;
    for (const std::string& option : c.options) options.Add(option.c_str());
    RewriteModuleOptions(options);
    EXPECT_EQ(ToVector(options), c.expected) << (c.options.empty() ? "" : c.options[0]);
  }
}

// The option is "-Dsun.java.command=" followed by the main class as written, slashes kept, and
// then each argument after one space with no quoting. So {"", "x", ""} gives "p.Main  x ", with
// two blanks after the class and one at the end.
TEST(SunJavaCommand, MainClassAsWrittenThenTheArguments) {
  struct Case {
    const char* mainClass;
    std::vector<std::string> arguments;
    const char* expected;
  } cases[] = {
      {"org.openstreetmap.josm.gui.MainApplication",
       {},
       "-Dsun.java.command=org.openstreetmap.josm.gui.MainApplication"},
      {"fixture/app/Probe", {"a", "two words"}, "-Dsun.java.command=fixture/app/Probe a two words"},
      {"p.Main", {"", "x", ""}, "-Dsun.java.command=p.Main  x "},
  };
  for (const auto& c : cases) {
    CStringArray arguments;
    for (const std::string& argument : c.arguments) arguments.Add(argument.c_str());
    EXPECT_STREQ(SunJavaCommandOption(c.mainClass, arguments).GetString(), c.expected);
  }

  // The rows show that an option counts only when it starts with "-Dsun.java.command=" in exactly
  // this case, even with an empty value. The bare name, "commandline" and the upper-case form do
  // not count.
  struct Given {
    std::vector<std::string> options;
    bool sets;
  } given[] = {
      {{"-Djava.class.path=a.jar", "-Dsun.java.command=Mine"}, true},
      {{"-Dsun.java.command="}, true},
      {{"-Dsun.java.command"}, false},
      {{"-Dsun.java.commandline=x", "-DSUN.JAVA.COMMAND=x"}, false},
      {{}, false},
  };
  for (const auto& g : given) {
    CStringArray options;
    for (const std::string& option : g.options) options.Add(option.c_str());
    EXPECT_EQ(SetsSunJavaCommand(options), g.sets) << (g.options.empty() ? "" : g.options[0]);
  }
}

}  // namespace
