// End-to-end launches of the Linux launcher on the real JVMs installed on this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/launch_fixture.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;

// The oldest installed JDK named as an explicit "JRE Path", a line that the JreChoice tests show
// is taken whatever the version bounds say.
std::string ExplicitJre() { return "JRE Path=" + OldestJdk().home + "\n"; }

// Lays a private runtime into `folder`, made of links to a real JDK's files. The VM finds its home
// from the real path of its library, so that one file is a real copy (or hard link).
void LinkRuntimeInto(const std::string& folder) {
  // The loop visits three levels, the JDK's top folder, lib and lib/server, creating each as a
  // real folder under `home` and linking what sits inside it.
  const fs::path jdk = OldestJdk().home;
  const fs::path home = folder;
  for (const fs::path& directory : {fs::path(), fs::path("lib"), fs::path("lib/server")}) {
    fs::create_directories(home / directory);
    for (const auto& entry : fs::directory_iterator(jdk / directory)) {
      const fs::path relative = directory / entry.path().filename();
      // These two are skipped because the loop itself creates them as real folders, so their
      // contents get linked one by one instead of the whole folder being one symlink.
      if (relative == "lib" || relative == "lib/server") continue;
      if (relative == "lib/server/libjvm.so") {
        // Any error from the hard link, not only a cross-device one, leads to the copy; then
        // libjvm.so has a real path inside `folder`.
        std::error_code crossDevice;
        fs::create_hard_link(entry.path(), home / relative, crossDevice);
        if (crossDevice) fs::copy_file(entry.path(), home / relative);
      } else {
        fs::create_symlink(entry.path(), home / relative);
      }
    }
  }
}

// The probe prints argc and each argument as hex, so the empty string, the blanks, the quote, the
// backslash and the raw UTF-8 bytes are compared byte for byte, and "-nosplash" and "/nosplash"
// must reach main as plain arguments.
TEST(Launch, PassesArgumentsUnchangedAndInOrder) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre());
  const std::vector<std::string> args = {
      "",          "two words", "  blanks  ", "quote\"inside", "\xC3\xBC\xE2\x82\xAC",
      "-nosplash", "/nosplash", "a\\b",       "last"};
  const LaunchResult result = app.Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Here argc=9, one per element, the empty first one included.
  EXPECT_TRUE(result.OutHas("argc=" + std::to_string(args.size())));
  for (size_t i = 0; i < args.size(); ++i) {
    EXPECT_TRUE(result.OutHas("arg" + std::to_string(i) + "=" + Hex(args[i]))) << i;
  }
}

TEST(Launch, NoArgumentsGiveAnEmptyArray) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre());
  const LaunchResult result = app.Run({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.OutHas("argc=0"));
  EXPECT_TRUE(result.OutHas("main done"));
}

TEST(Launch, DecodesArgumentsWithTheNativeEncoding) {
  // A Latin-1 locale of our own: the byte 0xFC is "ü" there, whatever the VM's default charset
  // (UTF-8 from Java 18 on) would make of it.
  TempFolder locales;
  const std::string command =
      "localedef -i en_US -f ISO-8859-1 " + locales.path() + "/en_US.ISO-8859-1 >/dev/null 2>&1";
  // The test is skipped only when localedef both fails and leaves no locale behind, so a non-zero
  // status with the locale written still runs the test.
  if (std::system(command.c_str()) != 0 && !fs::exists(locales / "en_US.ISO-8859-1")) {
    GTEST_SKIP() << "cannot build a Latin-1 locale here";
  }
  for (const InstalledJdk& jdk : InstalledJdks()) {
    InstallFolder app;
    app.WriteProbeSettings("JRE Path=" + jdk.home + "\n");
    const LaunchResult result = app.Run({"gr\xFC\xDF"}, {{"LOCPATH", locales.path()},
                                                         {"LANG", "en_US.ISO-8859-1"},
                                                         {"LC_ALL", "en_US.ISO-8859-1"}});
    ASSERT_EQ(result.exitCode, 0) << jdk.version << result.err;
    // The two Latin-1 bytes must reach Java as the characters they stand for in that locale, which
    // the probe reports as the expected UTF-8 bytes.
    EXPECT_TRUE(result.OutHas("arg0=" + Hex("gr\xC3\xBC\xC3\x9F"))) << jdk.version << result.out;
  }
}

TEST(Launch, GivesVmOptionsInOrderWithTheClassPathFirst) {
  InstallFolder app;
  app.WriteProbeSettings(
      ExplicitJre() + "Virtual Machine Parameters=-Xmx64m -Dfirst=1 \"-Dquoted=a b\" -Dlast=2\n");
  const LaunchResult result = app.Run({});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.OutHas("class.path=" JLAUNCH_TEST_CLASSES));
  const std::vector<std::string> expected = {"option=-Xmx64m", "option=-Dfirst=1",
                                             "option=-Dquoted=a b", "option=-Dlast=2"};
  // Each search starts after the previous match, so the options must appear in this order; the
  // appended newline keeps "-Dfirst=1" from matching a longer option such as "-Dfirst=10".
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = result.out.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << " in order in\n" << result.out;
    at = found + line.size();
  }
}

// The dotted and the slashed spelling of the same class must both launch the probe.
TEST(Launch, AcceptsDottedAndSlashedMainClasses) {
  for (const char* mainClass : {"fixture.app.Probe", "fixture/app/Probe"}) {
    InstallFolder app;
    app.WriteProbeSettings(ExplicitJre(), mainClass);
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 0) << mainClass << result.err;
    EXPECT_TRUE(result.OutHas("main done")) << mainClass;
  }
}

// With probe.linger the probe's worker outlives main; "worker done" after "main done" shows that
// the process stayed alive until that thread finished.
TEST(Launch, WaitsForNonDaemonThreadsAfterMainReturns) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre() + "Virtual Machine Parameters=-Dprobe.linger=1500\n");
  const LaunchResult result = app.Run({});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const size_t mainDone = result.out.find("main done");
  const size_t workerDone = result.out.find("worker done");
  ASSERT_NE(mainDone, std::string::npos);
  ASSERT_NE(workerDone, std::string::npos) << "the process ended before the worker";
  EXPECT_LT(mainDone, workerDone);
}

TEST(Launch, ThrowingMainFailsAfterTheVmDescribesIt) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre() +
                         "Virtual Machine Parameters=-Dprobe.throw=1 -Dprobe.linger=500\n");
  const LaunchResult result = app.Run({});
  // 255 is the exit status seen for the launcher's -1, since only its low 8 bits reach the parent.
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find("java.lang.IllegalStateException: probe failure"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("at fixture.app.Probe.main"), std::string::npos) << result.err;
  // DestroyJavaVM still waited for the application's other thread.
  EXPECT_TRUE(result.OutHas("worker done"));
}

// One failure scenario: setUp builds the folder and returns what standard error should hold.
struct FailureCase {
  const char* name;
  // Builds the install folder's settings (and files); returns the exact expected message.
  std::string (*setUp)(const InstallFolder& app);
  bool exact;  // false: the message is the first line of what the launcher printed
};

// The lambdas capture nothing, so they convert to the plain function pointer `setUp` expects.
const FailureCase kFailures[] = {
    {"no settings file", [](const InstallFolder&) { return std::string(messages::kNoClassPath); },
     true},
    {"no class path",
     [](const InstallFolder& app) {
       // A main class but no [Class Path] section gives the same message as having no settings
       // file at all.
       app.WriteSettings("[Java Runtime Environment]\nMain Class=fixture.app.Probe\n");
       return std::string(messages::kNoClassPath);
     },
     true},
    {"no main class",
     [](const InstallFolder& app) {
       app.WriteSettings("[Class Path]\nClass Path=x.jar\n");
       return std::string(messages::kNoMainClass);
     },
     true},
    {"explicit JRE without a JVM",
     [](const InstallFolder& app) {
       // The folder has a lib but no JVM library, so the explicit path names no usable runtime.
       fs::create_directories(app.folder() / "empty-jre/lib");
       app.WriteProbeSettings("JRE Path=" + app.folder().path() + "/empty-jre\n");
       return std::string(messages::kExplicitJreMissing);
     },
     true},
    {"no runtime in range",
     [](const InstallFolder& app) {
       // Bounds no installed JDK meets; the message carries the range as "between 99 and 99.9".
       app.WriteProbeSettings("Minimum Version=99\nMaximum Version=99.9\n");
       return messages::Format(messages::kDownloadJre, "between 99 and 99.9");
     },
     true},
    {"private JRE without a JVM",
     [](const InstallFolder& app) {
       // libjava.so in jre/lib makes this look like a private runtime, and the message names its
       // folder with a trailing slash.
       app.folder().Write("jre/lib/libjava.so", "");
       app.WriteProbeSettings("");
       return messages::Format(messages::kJvmMissing, app.folder().path() + "/jre/");
     },
     true},
    {"JVM library that is a folder",
     [](const InstallFolder& app) {
       // A folder where the library should be makes loading fail; the loader's reason follows the
       // message, so only its start is matched.
       fs::create_directories(app.folder() / "jre/lib/server/libjvm.so");
       app.WriteProbeSettings("JRE Path=" + app.folder().path() + "/jre\n");
       return messages::Format(messages::kLoadFailedStart,
                               app.folder().path() + "/jre/lib/server/libjvm.so");
     },
     false},
    {"library without the JNI entry points",
     [](const InstallFolder& app) {
       fs::create_directories(app.folder() / "jre/lib/server");
       // libjsig.so is a real shared library from the same JDK that loads but has no JNI entry
       // points.
       fs::copy_file(OldestJdk().home + "/lib/libjsig.so",
                     app.folder() / "jre/lib/server/libjvm.so");
       app.WriteProbeSettings("JRE Path=" + app.folder().path() + "/jre\n");
       return std::string(messages::kNoCreateEntryStart);
     },
     false},
    {"unrecognised VM option",
     [](const InstallFolder& app) {
       app.WriteProbeSettings(ExplicitJre() + "Virtual Machine Parameters=-XX:+NoSuchOption\n");
       // The VM's own words follow, after a blank line.
       return std::string(messages::kCreateFailed) + "\nUnrecognized VM option 'NoSuchOption'\n";
     },
     false},
    {"main class not on the class path",
     [](const InstallFolder& app) {
       // The dotted name in the settings appears slashed in the message.
       app.WriteProbeSettings(ExplicitJre(), "com.example.Missing");
       return messages::Format(messages::kMainClassNotFound, "com/example/Missing");
     },
     false},
};

// For every case the exit code is 255 and nothing at all goes to standard output.
TEST(Launch, ReportsEachFailureAndExitsWithMinusOne) {
  for (const FailureCase& c : kFailures) {
    InstallFolder app;
    const std::string expected = c.setUp(app);
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 255) << c.name;
    if (c.exact) {
      EXPECT_EQ(result.err, expected) << c.name;
    } else {
      EXPECT_NE(result.err.find(expected), std::string::npos) << c.name << ":\n" << result.err;
    }
    EXPECT_EQ(result.out, "") << c.name;
  }
}

TEST(Launch, ReportsAnUnreadableExecutablePath) {
  // In a mount namespace of its own, with /proc hidden, the launcher cannot learn its own path.
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre());
  // "$0" is the launcher's path; tmpfs over /proc in a private mount namespace hides the process's
  // own entries, and exit 99 marks a mount that could not be made.
  const LaunchResult result = InstallFolder::RunProgram(
      "/usr/bin/unshare", {"--mount", "--propagation", "private", "/bin/sh", "-c",
                           "mount -t tmpfs none /proc || exit 99; exec \"$0\"", app.exe()});
  // Exit 99 or an error from unshare itself means no namespace could be set up here, so the test
  // is skipped rather than failed.
  if (result.exitCode == 99 || result.err.find("unshare:") != std::string::npos) {
    GTEST_SKIP() << "no mount namespace here: " << result.err;
  }
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.err, std::string(messages::kModulePathFailedStart) + "2).\n");
}

TEST(Launch, MissingMainClassIsDescribedBeforeTheMessage) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre(), "com.example.Missing");
  const LaunchResult result = app.Run({});
  // The VM's NoClassDefFoundError description must come before the launcher's own "Could not find
  // the main class".
  const size_t described = result.err.find("java.lang.NoClassDefFoundError: com/example/Missing");
  ASSERT_NE(described, std::string::npos) << result.err;
  EXPECT_LT(described, result.err.find("Could not find the main class"));
}

// A class without a static main gets the VM's NoSuchMethodError description, exit 255, and no "No
// main method" message from the launcher.
TEST(Launch, ClassWithoutStaticMainFailsWithoutAMessage) {
  InstallFolder app;
  app.WriteProbeSettings(ExplicitJre(), "fixture.app.NoMain");
  const LaunchResult result = app.Run({});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find("java.lang.NoSuchMethodError"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("No main method"), std::string::npos) << result.err;
}

TEST(Launch, ModulePathWithoutUsableSettingsNameStillFindsSettings) {
  // A file name without a dot reads "<name>.ini"; one with dots has its last extension replaced.
  for (const std::string& name : std::vector<std::string>{"app", "app.bin", "my.app.run"}) {
    InstallFolder app(name);
    // "app" reads app.ini, "app.bin" reads app.ini, and "my.app.run" reads my.app.ini.
    const std::string base =
        name.find('.') == std::string::npos ? name : name.substr(0, name.rfind('.'));
    // The settings are written by hand under the derived name, so the test fails unless the
    // launcher derives that same name.
    std::ofstream(app.folder() / (base + ".ini"))
        << "[Class Path]\nClass Path=" JLAUNCH_TEST_CLASSES "\n[Java Runtime Environment]\n"
        << "Main Class=fixture.app.Probe\n"
        << ExplicitJre();
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 0) << name << result.err;
  }
}

TEST(Launch, ReadsAnExecutablePathLongerThanTheFirstBufferWhole) {
  // Past 256 and 260 characters: a cut path would name a settings file that does not exist.
  const std::string deep =
      std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(120, 'f') + "/app";
  // The three 120-character folders plus "/app" make 366 characters before the install folder's
  // own path, well past 300.
  InstallFolder app(deep);
  ASSERT_GT(app.exe().size(), 300u);
  app.WriteProbeSettings(ExplicitJre());
  const LaunchResult result = app.Run({"x"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(result.OutHas("arg0=" + Hex("x")));
}

// Which runtime the launcher chose, as the VM itself reports its home.
std::string ChosenHome(const LaunchResult& result) {
  // at + 10 skips "java.home=", which is 10 characters; the length runs to the next newline, and
  // if there is none substr stops at the end.
  const size_t at = result.out.find("java.home=");
  // Without the probe's output, the stderr is returned so a failed comparison shows why.
  if (at == std::string::npos) return "(none) " + result.err;
  return result.out.substr(at + 10, result.out.find('\n', at) - at - 10);
}

TEST(JreChoice, ExplicitPathWithAndWithoutTrailingSeparator) {
  // Both spellings must choose the home without the slash, and Minimum Version=99 is not applied
  // to an explicit path.
  for (const std::string& path : {OldestJdk().home, OldestJdk().home + "/"}) {
    InstallFolder app;
    app.WriteProbeSettings("JRE Path=" + path + "\nMinimum Version=99\n");
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 0) << path << result.err;
    EXPECT_EQ(ChosenHome(result), OldestJdk().home) << "version bounds play no part for " << path;
  }
}

TEST(JreChoice, PrivateRuntimeBesideTheExecutable) {
  struct Case {
    const char* folder;  // relative to the install folder
    bool alsoInJre;
  } cases[] = {{"", false}, {"jre", false}, {"", true}};
  for (const auto& c : cases) {
    InstallFolder app;
    // c.folder[0] is zero for the empty string, which means the install folder itself.
    const std::string privateHome = c.folder[0] ? app.folder() / c.folder : app.folder().path();
    LinkRuntimeInto(privateHome);
    if (c.alsoInJre) LinkRuntimeInto(app.folder() / "jre");
    // Bounds that no installed runtime meets: a private runtime is taken whatever its version.
    app.WriteProbeSettings("Minimum Version=99\n");
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 0) << c.folder << result.err;
    EXPECT_EQ(ChosenHome(result), privateHome) << c.folder;
  }
}

TEST(JreChoice, InstalledRuntimesByBoundsAndPreference) {
  const std::vector<InstalledJdk> jdks = InstalledJdks();
  // front() is used as the oldest and back() as the newest of the installed JDKs.
  const InstalledJdk& oldest = jdks.front();
  const InstalledJdk& newest = jdks.back();
  const std::string oldestFeature = std::to_string(oldest.feature);
  struct Case {
    std::string lines;
    std::string expectedHome;
    const char* why;
  } cases[] = {
      {"", newest.home, "no bounds: the highest installed"},
      {"Minimum Version=any\nMaximum Version=any\n", newest.home, "any/any"},
      {"Maximum Version=" + oldestFeature + "\n", oldest.home, "maximum bounds the family"},
      {"Minimum Version=" + oldestFeature + "\nMaximum Version=" + oldestFeature + "\n",
       oldest.home, "equal bounds"},
      {"Preferred versions=1.4;" + oldestFeature + "\n", oldest.home, "first matching preference"},
      {"Preferred versions=1.4\n", newest.home, "no matching preference: highest"},
  };
  // "1.4;feature" picks the oldest because 1.4 matches nothing and the next entry does; "1.4"
  // alone matches nothing and falls back to the newest.
  for (const auto& c : cases) {
    InstallFolder app;
    app.WriteProbeSettings(c.lines);
    const LaunchResult result = app.Run({});
    EXPECT_EQ(result.exitCode, 0) << c.why << result.err;
    EXPECT_EQ(ChosenHome(result), c.expectedHome) << c.why;
  }
}

}  // namespace
