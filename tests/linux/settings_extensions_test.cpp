// Settings as vendors write them, launched on the real JVMs: $APPDIR from another current folder,
// class path wildcards, the java command's two-word module options, sun.java.command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/launch_fixture.h"
#include "support/messages.h"

namespace {

namespace fs = std::filesystem;

// The compiled fixture classes packed into a jar by the JDK's own tool, made once per run.
const std::string& ProbeJar() {
  // The folder is static, so every test in the run shares the one jar under it.
  static TempFolder folder;
  static const std::string jar = folder / "probe.jar";
  // Only the first call runs the jar tool; later calls find the file and return the same path. A
  // failed command marks the test failed but still returns the path.
  if (!fs::exists(jar)) {
    // Both paths are single-quoted for the shell; -C enters the classes folder so the entries
    // start at fixture/.
    const std::string command =
        OldestJdk().home + "/bin/jar cf '" + jar + "' -C '" JLAUNCH_TEST_CLASSES "' fixture";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << command;
  }
  return jar;
}

// Runs launches with the test process (and so the launcher) in another current folder.
class CurrentFolder {
 public:
  // saved_ is set before the body changes folder, so it holds the folder that was current at
  // construction.
  explicit CurrentFolder(const std::string& folder) : saved_(fs::current_path()) {
    fs::current_path(folder);
  }
  // Runs at scope exit, so an ASSERT that leaves the test early still puts the folder back.
  ~CurrentFolder() { fs::current_path(saved_); }
  // Copying is deleted so that two objects never restore the same saved folder.
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  fs::path saved_;
};

// A self-contained install in a folder with a blank in its name: the probe's jar in lib/, the
// runtime reached through runtime/. Gives the install folder.
std::string LayOutInstall(const InstallFolder& app, const InstalledJdk& jdk) {
  // The install folder is taken as the executable's folder; lib and runtime are made beside the
  // executable.
  const fs::path folder = fs::path(app.exe()).parent_path();
  fs::create_directories(folder / "lib");
  fs::copy_file(ProbeJar(), folder / "lib/probe.jar");
  fs::create_directory_symlink(jdk.home, folder / "runtime");
  return folder.string();
}

// The blank in "Program Files" puts a space into every $APPDIR expansion, which the quoted
// probe.home option checks.
const char kInstalledName[] = "Program Files/App/app";

// jreLines is appended as given, so each of its lines must end with its own newline.
std::string SettingsText(const std::string& classPath, const std::string& jreLines,
                         const std::string& mainClass = "fixture.app.Probe") {
  return "[Class Path]\nClass Path=" + classPath +
         "\n[Java Runtime Environment]\nMain Class=" + mainClass + "\n" + jreLines;
}

TEST(AppDir, InstallRunsFromAnyCurrentFolder) {
  InstallFolder app(kInstalledName);
  const std::string folder = LayOutInstall(app, OldestJdk());
  TempFolder elsewhere;
  struct Case {
    const char* name;
    std::string classPath;
    std::string jrePath;
    std::string currentFolder;
    // False means the launch must fail because the main class is not found.
    bool runs;
  } cases[] = {
      {"$APPDIR in every key, started elsewhere", "$APPDIR/lib/probe.jar", "$APPDIR/runtime",
       elsewhere.path(), true},
      {"$APPDIR in every key, started in the install", "$APPDIR/lib/probe.jar", "$APPDIR/runtime",
       folder, true},
      // Relative paths keep following the current folder.
      {"relative paths, started in the install", "lib/probe.jar", "runtime", folder, true},
      {"relative class path, started elsewhere", "lib/probe.jar", "$APPDIR/runtime",
       elsewhere.path(), false},
  };
  // The CurrentFolder in the body is destroyed at the end of each pass, continue included, so each
  // case starts from the test's own folder.
  for (const Case& c : cases) {
    // With install folder F, the quoted option stays one option, -Dprobe.home=F/a b, and the
    // unquoted one becomes -Dx=F.
    app.WriteSettings(SettingsText(
        c.classPath,
        "JRE Path=" + c.jrePath +
            "\nVirtual Machine Parameters=\"-Dprobe.home=$APPDIR/a b\" -Dx=$APPDIR\n"));
    // Made before Run so that the launched process inherits this current folder.
    CurrentFolder current(c.currentFolder);
    const LaunchResult result = app.Run({});
    // A relative class path resolved from elsewhere names no existing jar, so the VM finds no main
    // class; the message gives the class in slash form.
    if (!c.runs) {
      EXPECT_EQ(result.exitCode, 255) << c.name;
      EXPECT_NE(
          result.err.find(messages::Format(messages::kMainClassNotFound, "fixture/app/Probe")),
          std::string::npos)
          << c.name << result.err;
      continue;
    }
    ASSERT_EQ(result.exitCode, 0) << c.name << result.err;
    // A relative class path reaches the VM unchanged, while a $APPDIR one becomes absolute, e.g.
    // F/lib/probe.jar.
    const std::string classPath =
        c.classPath == "lib/probe.jar" ? "lib/probe.jar" : folder + "/lib/probe.jar";
    EXPECT_TRUE(result.OutHas("class.path=" + classPath)) << c.name << result.out;
    // The JRE Path goes through the runtime link, yet the expected java.home is the JDK's own home
    // folder.
    EXPECT_TRUE(result.OutHas("java.home=" + OldestJdk().home)) << c.name << result.out;
    EXPECT_TRUE(result.OutHas("option=-Dprobe.home=" + folder + "/a b")) << c.name;
    EXPECT_TRUE(result.OutHas("option=-Dx=" + folder)) << c.name;
  }
}

TEST(ClassPathWildcards, ExpandInNameOrderOnTheRealVm) {
  InstallFolder app(kInstalledName);
  const std::string folder = LayOutInstall(app, OldestJdk());
  const std::string lib = folder + "/lib";
  // The probe is in every jar; only the expansion puts one on the class path.
  fs::rename(lib + "/probe.jar", lib + "/probe.JAR");
  // The expected order B.jar, a.jar, probe.JAR, z.jar is byte order, with capitals before lower
  // case, and the .JAR extension is matched too.
  for (const char* copy : {"z.jar", "B.jar", "a.jar"})
    fs::copy_file(lib + "/probe.JAR", lib + "/" + copy);
  // None of these appear in the expected path, so a wildcard takes only jar files directly in its
  // folder.
  for (const char* other : {"notes.txt", "old.jar.bak", "classes/fixture/app/Probe.class"}) {
    fs::create_directories(fs::path(lib + "/" + other).parent_path());
    std::ofstream(lib + "/" + other).close();
  }
  // Its wildcard expands to nothing and leaves no entry or extra separator in the expected path.
  fs::create_directories(folder + "/empty");
  const std::string expanded =
      lib + "/B.jar:" + lib + "/a.jar:" + lib + "/probe.JAR:" + lib + "/z.jar";
  // In the first case the literal *.jar is kept as written at the end; the current folder "/"
  // shows that the $APPDIR entries do not depend on it.
  struct Case {
    const char* name;
    std::string classPath;
    std::string currentFolder;
    std::string expected;
  } cases[] = {
      {"folder, empty folder, literal *.jar", "$APPDIR/empty/*:$APPDIR/lib/*:$APPDIR/lib/*.jar",
       "/", expanded + ":" + lib + "/*.jar"},
      {"* alone is the current folder", "*", lib, "B.jar:a.jar:probe.JAR:z.jar"},
  };
  // In the second case a bare * expands in the current folder lib, giving the bare file names.
  for (const Case& c : cases) {
    app.WriteSettings(SettingsText(c.classPath, "JRE Path=$APPDIR/runtime\n"));
    CurrentFolder current(c.currentFolder);
    const LaunchResult result = app.Run({});
    ASSERT_EQ(result.exitCode, 0) << c.name << result.err;
    EXPECT_TRUE(result.OutHas("class.path=" + c.expected)) << c.name << result.out;
  }

  // A class path of nothing but empty folders finds no class.
  app.WriteSettings(SettingsText("$APPDIR/empty/*", "JRE Path=$APPDIR/runtime\n"));
  // The loop's CurrentFolder is gone by now, so this launch runs in the test's own current folder.
  const LaunchResult result = app.Run({});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find(messages::Format(messages::kMainClassNotFound, "fixture/app/Probe")),
            std::string::npos)
      << result.err;
}

TEST(ModuleOptions, TwoWordFormsAreAcceptedAndInEffect) {
  // Each JDK gets a fresh install whose runtime link points at that JDK.
  for (const InstalledJdk& jdk : InstalledJdks()) {
    InstallFolder app(kInstalledName);
    const std::string folder = LayOutInstall(app, jdk);
    // Empty folders for the module path options to name.
    fs::create_directories(folder + "/mods");
    fs::create_directories(folder + "/upgrade");
    // Every module option is written as two words, -p included, so the launcher must keep each
    // value with its option.
    app.WriteSettings(SettingsText(
        "$APPDIR/lib/probe.jar",
        "JRE Path=$APPDIR/runtime\nVirtual Machine Parameters=-Dprobe.modules=1 "
        "--add-opens java.base/java.lang=ALL-UNNAMED "
        "--limit-modules java.base,java.management --add-modules jdk.httpserver "
        "--module-path $APPDIR/mods -p $APPDIR/mods --upgrade-module-path $APPDIR/upgrade "
        "--add-exports java.base/sun.nio.ch=ALL-UNNAMED --add-reads java.management=ALL-UNNAMED "
        "--enable-native-access ALL-UNNAMED\n"));
    const LaunchResult result = app.Run({});
    ASSERT_EQ(result.exitCode, 0) << jdk.version << result.err;
    EXPECT_TRUE(result.OutHas("java.lang.opened=true")) << jdk.version << result.out;
    EXPECT_TRUE(result.OutHas("module.httpserver=true")) << jdk.version << result.out;
    // java.desktop is absent because the --limit-modules list leaves it out.
    EXPECT_TRUE(result.OutHas("module.desktop=false")) << jdk.version << result.out;
    EXPECT_TRUE(result.OutHas("module.path=" + folder + "/mods")) << jdk.version;
    // The two words are expected back as one option joined by '='.
    EXPECT_TRUE(result.OutHas("option=--add-opens=java.base/java.lang=ALL-UNNAMED"));

    // Without the options the same probe sees the defaults, so the lines above show an effect.
    app.WriteSettings(
        SettingsText("$APPDIR/lib/probe.jar",
                     "JRE Path=$APPDIR/runtime\nVirtual Machine Parameters=-Dprobe.modules=1\n"));
    const LaunchResult plain = app.Run({});
    ASSERT_EQ(plain.exitCode, 0) << jdk.version << plain.err;
    // The opposite values here show that the options above changed the VM's behaviour.
    EXPECT_TRUE(plain.OutHas("java.lang.opened=false")) << jdk.version << plain.out;
    EXPECT_TRUE(plain.OutHas("module.desktop=true")) << jdk.version << plain.out;
  }
}

TEST(SunJavaCommand, AsTheJavaCommandGivesItUnlessTheSettingsDo) {
  struct Case {
    const char* name;
    std::string mainClass;
    std::string parameters;
    std::vector<std::string> args;
    // In the first case the arguments are joined by single spaces, so "two words" shows no quotes.
    std::string expected;
  } cases[] = {
      {"dotted main class and arguments",
       "fixture.app.Probe",
       "-Xmx64m",
       {"a", "two words"},
       "fixture.app.Probe a two words"},
      {"main class as written", "fixture/app/Probe", "", {}, "fixture/app/Probe"},
      // A second option after it would win, so this value shows that none was added.
      {"the settings' own value",
       "fixture.app.Probe",
       "-Xmx64m \"-Dsun.java.command=Vendor Name\"",
       {"x"},
       "Vendor Name"},
  };
  for (const Case& c : cases) {
    // An unnamed InstallFolder; the JRE Path below names the JDK home directly, not a runtime
    // link.
    InstallFolder app;
    // An empty parameters string leaves the Virtual Machine Parameters line with no value.
    app.WriteProbeSettings(
        "JRE Path=" + OldestJdk().home + "\nVirtual Machine Parameters=" + c.parameters + "\n",
        c.mainClass);
    const LaunchResult result = app.Run(c.args);
    ASSERT_EQ(result.exitCode, 0) << c.name << result.err;
    EXPECT_TRUE(result.OutHas("sun.java.command=" + c.expected)) << c.name << result.out;
  }
}

}  // namespace
