// The user's tuning on the real JVMs: the user's options file over the vendor's options, the
// tokens of the user's folders and the environment, the heap as a share of memory, the main
// arguments and the parameters kept for newer runtimes, each read back from the running
// application.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/launch_fixture.h"

namespace {

namespace fs = std::filesystem;

// The settings line that pins each case to the oldest installed JDK, so the heap and option checks
// below always run on one known runtime; OldestJdk aborts the test run when no JDK is found.
std::string ExplicitJre() { return "JRE Path=" + OldestJdk().home + "\n"; }

// The value the application read for property `name` ("null" when unset).
std::string Property(const LaunchResult& result, const std::string& name) {
  // The leading newline on both the key and the output lets a property printed on the very first
  // line match like any other.
  const std::string start = "\nprop " + name + "=";
  const size_t at = ("\n" + result.out).find(start);
  if (at == std::string::npos) return "<not printed>";
  // The match was found in the output with one extra leading character, so one is subtracted. For
  // example, with out "prop who=user\n", the search runs on "\nprop who=user\n" with key "\nprop
  // who=" of size 10; at is 0, from is 9, and the result is "user".
  const size_t from = at + start.size() - 1;
  // When the last line has no newline, find gives npos and substr takes the rest of the output.
  return result.out.substr(from, result.out.find('\n', from) - from);
}

// Runtime.maxMemory() in megabytes, as the application read it.
long long MaxMemoryMegabytes(const LaunchResult& result) {
  const size_t at = result.out.find("max.memory=");
  if (at == std::string::npos) return -1;
  // 11 is the length of "max.memory="; stoll stops at the newline after the digits, and integer
  // division rounds down to whole megabytes. The result is -1 when the line is absent, and stoll
  // throws when no digits follow.
  return std::stoll(result.out.substr(at + 11)) / (1024 * 1024);
}

// The launcher's options as the VM lists them (all but the class path), in their order; the
// Invocation API's hooks, which the VM lists by name, left out.
std::vector<std::string> Options(const LaunchResult& result) {
  std::vector<std::string> options;
  std::string line;
  std::istringstream lines(result.out);
  while (std::getline(lines, line)) {
    // rfind at position 0 tests only whether the line starts with "option=".
    if (line.rfind("option=", 0) != 0) continue;
    // 7 is the length of "option=".
    const std::string option = line.substr(7);
    if (option != "vfprintf" && option != "exit" && option != "abort") options.push_back(option);
  }
  return options;
}

// Creates any missing parent folders. Binary mode keeps the byte-order mark and CRLF endings
// exactly as given, and the temporary stream is flushed and closed at the end of the statement.
void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An application installed with a user options file under $USERCONFIG; HOME points into a
// temporary folder and the XDG variables are cleared, so each case owns its user folders.
class UserOptionsTest : public testing::Test {
 protected:
  InstallFolder app;
  TempFolder home;
  // With XDG_CONFIG_HOME empty, $USERCONFIG falls back to HOME/.config (see the SettingTokens
  // cases), so this is where the launcher should look.
  std::string optionsPath() const { return home.path() + "/.config/Acme/app.options"; }

  LaunchResult Launch(const std::string& vendorParameters,
                      const std::vector<std::string>& args = {}) {
    // probe.props names the properties the probe prints as "prop name=value" lines.
    app.WriteProbeSettings(ExplicitJre() + "Virtual Machine Parameters=" + vendorParameters +
                           " -Dprobe.props=who,keep,spaced,jlaunch.userOptionsFile\n"
                           "User Options File=$USERCONFIG/Acme/app.options\n");
    // An empty XDG_CONFIG_HOME counts as unset, which keeps the user folders inside this case's
    // temporary HOME.
    return app.Run(args, {{"HOME", home.path()}, {"XDG_CONFIG_HOME", ""}});
  }
};

TEST_F(UserOptionsTest, UserOptionsComeAfterTheVendorsAndWin) {
  // A byte-order mark, comments, empty lines, blanks at both ends and inside, CRLF.
  WriteFile(optionsPath(),
            "\xEF\xBB\xBF# memory settings written by the application\r\n"
            "\r\n"
            "  -Xmx96m  \r\n"
            "\t-Dwho=user\r\n"
            "   # -Dkeep=commented\n"
            "-Dspaced=a  b c \n");
  const LaunchResult result = Launch("-Xmx48m -Dwho=vendor -Dkeep=vendor");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The user's -Dwho comes later on the VM's option list, so its value is the one read back.
  EXPECT_EQ(Property(result, "who"), "user");
  // The indented commented line is skipped, so the vendor's -Dkeep stands.
  EXPECT_EQ(Property(result, "keep"), "vendor");
  // Blanks at the ends of a line are trimmed, but blanks inside the value are kept.
  EXPECT_EQ(Property(result, "spaced"), "a  b c");
  EXPECT_EQ(Property(result, "jlaunch.userOptionsFile"), optionsPath());
  const long long heap = MaxMemoryMegabytes(result);
  // maxMemory can report somewhat less than -Xmx, so the heap is checked as a range rather than an
  // exact 96.
  EXPECT_GT(heap, 80) << "the user's -Xmx96m wins over the vendor's -Xmx48m";
  EXPECT_LE(heap, 96);
  // The vendor's options, then the property, then the user's, in the file's order.
  const std::vector<std::string> options = Options(result);
  const auto vendorAt = std::find(options.begin(), options.end(), "-Dwho=vendor");
  const auto userAt = std::find(options.begin(), options.end(), "-Dwho=user");
  ASSERT_NE(vendorAt, options.end());
  ASSERT_NE(userAt, options.end());
  EXPECT_LT(vendorAt, userAt);
  // The byte-order mark must be stripped rather than glued to the first option.
  EXPECT_EQ(std::find(options.begin(), options.end(), "\xEF\xBB\xBF-Xmx96m"), options.end());
}

TEST_F(UserOptionsTest, MissingOrUnreadableFileLeavesTheVendorsOptions) {
  struct Case {
    const char* why;
    bool folder;  // the path is a folder: it exists but cannot be read as a file
  } cases[] = {{"missing", false}, {"unreadable", true}};
  for (const Case& c : cases) {
    // Resets the user folders so that neither case sees what the other left behind.
    fs::remove_all(home.path() + "/.config");
    // Creates optionsPath itself as a directory, so the path exists but cannot be opened as a
    // file.
    if (c.folder) fs::create_directories(optionsPath());
    const LaunchResult result = Launch("-Xmx48m -Dwho=vendor");
    ASSERT_EQ(result.exitCode, 0) << c.why << result.err;
    // Neither case may produce any message.
    EXPECT_EQ(result.err, "") << c.why;
    EXPECT_EQ(Property(result, "who"), "vendor") << c.why;
    EXPECT_EQ(Property(result, "jlaunch.userOptionsFile"), optionsPath())
        << c.why << ": the application learns where to write it";
    // Only the vendor's -Xmx48m applies.
    EXPECT_LE(MaxMemoryMegabytes(result), 48) << c.why;
  }
}

TEST_F(UserOptionsTest, RefusedUserOptionsAreLeftOutAndTheUserIsToldOnce) {
  struct Case {
    const char* bad;
    const char* vmSays;
  } cases[] = {
      {"-XX:+NoSuchFlag", "NoSuchFlag"},
      {"-XX:MaxHeapFreeRatio=101", "MaxHeapFreeRatio"},
  };
  const std::string told = "The Java VM did not accept the options in the user options file " +
                           optionsPath() + ", so the application starts without them.\n";
  // Each installed runtime is tried, since each VM reports refused options in its own words.
  for (const InstalledJdk& jdk : InstalledJdks()) {
    for (const Case& c : cases) {
      // The valid options come before the bad one. Since who stays "vendor", the whole file is
      // dropped, not just the refused line.
      WriteFile(optionsPath(), std::string("-Dwho=user\n-Xmx40m\n") + c.bad + "\n");
      // Written directly rather than through Launch so that the settings can name this runtime's
      // home.
      app.WriteProbeSettings("JRE Path=" + jdk.home +
                             "\nVirtual Machine Parameters=-Dwho=vendor -Dprobe.props=who\n"
                             "User Options File=$USERCONFIG/Acme/app.options\n");
      const LaunchResult result =
          app.Run({"arg"}, {{"HOME", home.path()}, {"XDG_CONFIG_HOME", ""}});
      const std::string where = jdk.version + " " + c.bad;
      ASSERT_EQ(result.exitCode, 0) << where << result.err;
      // The application ran, with its classes, on the vendor's options only.
      EXPECT_TRUE(result.OutHas("main done")) << where;
      // The probe prints arguments as hex, so this shows the main class really ran with its
      // argument.
      EXPECT_TRUE(result.OutHas("arg0=" + Hex("arg"))) << where;
      EXPECT_EQ(Property(result, "who"), "vendor") << where;
      const size_t at = result.err.find(told);
      ASSERT_NE(at, std::string::npos) << where << result.err;
      // The VM's own complaint must come after the launcher's sentence.
      EXPECT_NE(result.err.find(c.vmSays, at + told.size()), std::string::npos)
          << where << ": what the VM said follows\n"
          << result.err;
      // Searching again from one past the first match finds no second copy.
      EXPECT_EQ(result.err.find(told, at + 1), std::string::npos) << "told once";
    }
  }
}

TEST_F(UserOptionsTest, AHeapTheVmCannotReserveNamesTheFileAsTheLikelyCause) {
  WriteFile(optionsPath(), "-Xmx1000000g\n");
  const LaunchResult result = Launch("-Dwho=vendor");
  // 255 is how the shell sees the launcher's exit with -1.
  EXPECT_EQ(result.exitCode, 255) << result.err;
  EXPECT_NE(result.err.find("JNI exception: failed to create the Java VM.\n"
                            "The likely cause is an option in the user options file " +
                            optionsPath() + ".\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("Could not reserve enough space"), std::string::npos) << result.err;
  // The VM never started, so main never ran.
  EXPECT_EQ(result.out.find("main done"), std::string::npos);
}

TEST(SettingTokens, UserFoldersWithAndWithoutTheXdgVariables) {
  InstallFolder app;
  TempFolder home;
  app.WriteProbeSettings(ExplicitJre() +
                         "Virtual Machine Parameters=-Dprobe.props=c,d,k,h "
                         "-Dc=$USERCONFIG/a -Dd=$USERDATA/a -Dk=$USERCACHE/a -Dh=$USERHOME/a\n");
  // Each case compares against paths built from this temporary HOME.
  const std::string h = home.path();
  struct Case {
    const char* why;
    std::map<std::string, std::string> env;
    std::vector<std::string> expected;
  } cases[] = {
      {"no XDG variables",
       {{"HOME", h}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}, {"XDG_CACHE_HOME", ""}},
       {h + "/.config/a", h + "/.local/share/a", h + "/.cache/a", h + "/a"}},
      {"XDG variables, one with a trailing slash",
       {{"HOME", h},
        {"XDG_CONFIG_HOME", "/x/conf/"},
        {"XDG_DATA_HOME", "/x/data"},
        {"XDG_CACHE_HOME", "/x/cache"}},
       {"/x/conf/a", "/x/data/a", "/x/cache/a", h + "/a"}},
      {"a relative XDG variable is ignored",
       {{"HOME", h + "/"},
        {"XDG_CONFIG_HOME", "rel"},
        {"XDG_DATA_HOME", ""},
        {"XDG_CACHE_HOME", ""}},
       {h + "/.config/a", h + "/.local/share/a", h + "/.cache/a", h + "/a"}},
  };
  for (const Case& c : cases) {
    // Every variable is listed in each case, so one case's setting cannot carry over to the next.
    const LaunchResult result = app.Run({}, c.env);
    ASSERT_EQ(result.exitCode, 0) << c.why << result.err;
    EXPECT_EQ(Property(result, "c"), c.expected[0]) << c.why;
    EXPECT_EQ(Property(result, "d"), c.expected[1]) << c.why;
    EXPECT_EQ(Property(result, "k"), c.expected[2]) << c.why;
    EXPECT_EQ(Property(result, "h"), c.expected[3]) << c.why;
  }
}

TEST(SettingTokens, EnvironmentVariablesAndTextThatOnlyLooksLikeATokenKeepTheirMeaning) {
  InstallFolder app;
  // ${env:NAME:-default} uses the variable when it is set and the default otherwise. The quotes
  // keep "with blank" inside one parameter, while $Inner$1, %24 and $HOME/$USER are not launcher
  // tokens and must come through unchanged.
  app.WriteProbeSettings(ExplicitJre() +
                         "Virtual Machine Parameters=-Dprobe.props=set,dflt,unset,inner,url,shell "
                         "\"-Dset=${env:JLAUNCH_T_SET:-no}/x\" -Ddflt=${env:JLAUNCH_T_UNSET:-d}/y "
                         "-Dinner=app.Main$Inner$1 -Durl=a%20b$x%24 -Dshell=$HOME/$USER\n");
  const LaunchResult result = app.Run({}, {{"JLAUNCH_T_SET", "with blank"}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(Property(result, "set"), "with blank/x");
  EXPECT_EQ(Property(result, "dflt"), "d/y");
  EXPECT_EQ(Property(result, "inner"), "app.Main$Inner$1");
  EXPECT_EQ(Property(result, "url"), "a%20b$x%24");
  EXPECT_EQ(Property(result, "shell"), "$HOME/$USER");
}

TEST(SettingTokens, WhatCannotBeHadStopsTheLaunchNamingTheKeyAndTheToken) {
  struct Case {
    const char* settings;
    std::map<std::string, std::string> env;
    const char* message;
  } cases[] = {
      {"Virtual Machine Parameters=-Dx=${env:JLAUNCH_T_UNSET}/y\n",
       {},
       "The setting \"Virtual Machine Parameters\" uses ${env:JLAUNCH_T_UNSET}, but that "
       "environment variable is not set.\n"},
      {"User Options File=$USERCONFIG/a.options\n",
       {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}},
       "The setting \"User Options File\" uses $USERCONFIG, but that folder cannot be found for "
       "this user.\n"},
      {"Main Arguments=$USERDATA/data\n",
       {{"HOME", ""}, {"XDG_DATA_HOME", ""}},
       "The setting \"Main Arguments\" uses $USERDATA, but that folder cannot be found for this "
       "user.\n"},
  };
  for (const Case& c : cases) {
    // A fresh install folder per case, since each case writes different settings.
    InstallFolder app;
    app.WriteProbeSettings(ExplicitJre() + c.settings);
    const LaunchResult result = app.Run({}, c.env);
    // Each failure must stop the launch with exit code 255 and exactly one message, before any VM
    // is started.
    EXPECT_EQ(result.exitCode, 255) << c.settings;
    EXPECT_EQ(result.err, c.message) << c.settings;
    EXPECT_EQ(result.out, "") << "no VM was started";
  }
}

TEST(HeapShare, ShareOfPhysicalMemoryUnlessAnExplicitXmxWins) {
  const long long physicalMegabytes =
      static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE) / (1024 * 1024);
  struct Case {
    const char* why;
    std::string settings;
    std::string userFile;  // empty: none
    long long low;
    long long high;
  } cases[] = {
      {"five percent", "Maximum Heap Percent=5\n", "", physicalMegabytes * 5 / 100 * 8 / 10,
       physicalMegabytes * 5 / 100},
      {"the vendor's -Xmx wins", "Maximum Heap Percent=5\nVirtual Machine Parameters=-Xmx40m\n", "",
       30, 40},
      {"the user's -Xmx wins", "Maximum Heap Percent=5\nUser Options File=$APPDIR/u.options\n",
       "-Xmx56m\n", 45, 56},
  };
  for (const Case& c : cases) {
    InstallFolder app;
    app.WriteProbeSettings(ExplicitJre() + c.settings);
    // $APPDIR names the install folder, so the user file is put there.
    if (!c.userFile.empty()) WriteFile(app.folder().path() + "/u.options", c.userFile);
    const LaunchResult result = app.Run({});
    ASSERT_EQ(result.exitCode, 0) << c.why << result.err;
    const long long heap = MaxMemoryMegabytes(result);
    EXPECT_GE(heap, c.low) << c.why;
    // The VM rounds the heap up to whole regions of its collector.
    EXPECT_LE(heap, c.high + c.high / 50 + 2) << c.why;
    // Right after the class path: before every option the vendor or the user gives.
    const std::vector<std::string> options = Options(result);
    ASSERT_FALSE(options.empty());
    // The launcher's share is always the first option, even when a later vendor or user -Xmx
    // overrides it, because a later -Xmx takes effect.
    EXPECT_EQ(options.front(), "-Xmx" + std::to_string(physicalMegabytes * 5 / 100) + "m") << c.why;
  }
  // Invalid shares are ignored: the VM gets no -Xmx of the launcher's.
  for (const char* invalid : {"0", "95", "25%", "x"}) {
    InstallFolder app;
    app.WriteProbeSettings(ExplicitJre() + "Maximum Heap Percent=" + invalid + "\n");
    const LaunchResult result = app.Run({});
    ASSERT_EQ(result.exitCode, 0) << invalid << result.err;
    for (const std::string& option : Options(result)) {
      EXPECT_NE(option.rfind("-Xmx", 0), 0u) << invalid;
    }
  }
}

TEST(MainArguments, PassedBeforeTheCommandLineAndPartOfTheCommand) {
  InstallFolder app;
  // The quotes keep "$APPDIR/my data" as one argument, and $APPDIR expands to the install folder.
  app.WriteProbeSettings(ExplicitJre() + "Main Arguments=--data \"$APPDIR/my data\" -v\n");
  const LaunchResult result = app.Run({"user arg"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string data = app.folder().path() + "/my data";
  const std::vector<std::string> expected = {"--data", data, "-v", "user arg"};
  // Three arguments from the settings plus the one from the command line.
  EXPECT_TRUE(result.OutHas("argc=4")) << result.out;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(result.OutHas("arg" + std::to_string(i) + "=" + Hex(expected[i]))) << i;
  }
  // sun.java.command shows the main class followed by all four arguments joined with blanks, with
  // the settings' arguments first.
  EXPECT_TRUE(result.OutHas("sun.java.command=fixture.app.Probe --data " + data + " -v user arg"))
      << result.out;
}

TEST(VersionedParameters, AddedAfterThePlainKeyByTheChosenRuntimesVersion) {
  for (const InstalledJdk& jdk : InstalledJdks()) {
    InstallFolder app;
    // The 18+ line is written before the 9+ line, yet the expected order value below is "eighteen"
    // on runtimes of 18 or later, so the versioned lines must not be applied in the order the file
    // gives them.
    app.WriteProbeSettings("JRE Path=" + jdk.home +
                           "\nVirtual Machine Parameters=-Dprobe.props=order,v9,v18,v99 "
                           "-Dorder=plain -Dprobe.modules=1\n"
                           "Virtual Machine Parameters 18+=-Dv18=1 -Dorder=eighteen\n"
                           "Virtual Machine Parameters 9+=-Dv9=1 -Dorder=nine "
                           "--add-opens java.base/java.lang=ALL-UNNAMED\n"
                           "Virtual Machine Parameters 99+=-Dv99=1\n");
    const LaunchResult result = app.Run({});
    ASSERT_EQ(result.exitCode, 0) << jdk.version << result.err;
    const bool eighteen = jdk.feature >= 18;
    // Every installed runtime is expected to meet the 9+ threshold.
    EXPECT_EQ(Property(result, "v9"), "1") << jdk.version;
    EXPECT_EQ(Property(result, "v18"), eighteen ? "1" : "null") << jdk.version;
    EXPECT_EQ(Property(result, "v99"), "null") << jdk.version;
    EXPECT_EQ(Property(result, "order"), eighteen ? "eighteen" : "nine") << jdk.version;
    // The two-word --add-opens form must reach the VM as one effective option, and the probe,
    // asked by probe.modules=1, reports whether java.lang was opened.
    EXPECT_TRUE(result.OutHas("java.lang.opened=true")) << "the two-word form, joined";
  }
}

}  // namespace
