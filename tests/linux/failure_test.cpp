// What the person in front of a failed launch sees, on the real JVMs: the VM's own words after a
// failed creation, an exception out of main in a dialog, and what stays on standard error alone.
// The dialog program is a script on PATH that records its arguments; the display is an Xvfb.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/launch_fixture.h"
#include "support/messages.h"
#include "support/x_server.h"

namespace {

namespace fs = std::filesystem;

// An Xvfb of the test suite's own, started once; its name is empty when none could start.
const std::string& DisplayName() {
  static Xvfb server;
  static const bool started = server.Start();
  (void)started;
  return server.Name();
}

// An install folder with a dialog program that records its text and returns at once.
class FailingApp {
 public:
  FailingApp() {
    const std::string dialog = app_.folder().Write(
        "bin/zenity",
        "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --text=*) printf '%s' \"${a#--text=}\" > '" +
            app_.folder().path() + "/dialog.txt';; esac; done\n");
    fs::permissions(dialog, fs::perms::owner_all);
  }

  InstallFolder& app() { return app_; }

  // With the display (or without one when `display` is false), the fake dialog first on PATH.
  LaunchResult Run(const std::vector<std::string>& args, bool display = true,
                   const std::map<std::string, std::string>& extraEnv = {}) {
    std::map<std::string, std::string> env = {{"PATH", app_.folder() / "bin:/usr/bin:/bin"}};
    if (display) env["DISPLAY"] = DisplayName();
    for (const auto& [key, value] : extraEnv) env[key] = value;
    return app_.Run(args, env);
  }

  // Runs under a limit of the address space, so that the VM cannot reserve a large heap.
  LaunchResult RunWithAddressLimit(const std::string& kilobytes,
                                   const std::vector<std::string>& args = {},
                                   const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> shell = {"-c", "ulimit -v " + kilobytes + " && exec \"$0\" \"$@\"",
                                      app_.exe()};
    shell.insert(shell.end(), args.begin(), args.end());
    std::map<std::string, std::string> all = {{"PATH", app_.folder() / "bin:/usr/bin:/bin"},
                                              {"DISPLAY", DisplayName()}};
    for (const auto& [key, value] : env) all[key] = value;
    return InstallFolder::RunProgram("/bin/sh", shell, all);
  }

  bool DialogShown() const { return fs::exists(app_.folder() / "dialog.txt"); }
  std::string DialogText() const {
    std::ifstream file(app_.folder() / "dialog.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  InstallFolder app_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

class FailureTest : public testing::Test {
 protected:
  void SetUp() override {
    if (DisplayName().empty()) GTEST_SKIP() << "no Xvfb here";
  }
};

// Each installed runtime (OpenJDK 17; Temurin 25 where present) refuses in its own words; they
// follow the fixed message after a blank line, in the dialog and on standard error; the VM has
// printed them first where it always did.
TEST_F(FailureTest, CreationFailureShowsTheVmsWords) {
  const struct {
    const char* parameters;
    const char* words;  // a part of what the VM says
    bool limitAddressSpace;
  } cases[] = {
      {"-XX:+NoSuchFlag", "Unrecognized VM option 'NoSuchFlag'", false},
      {"-XX:MaxHeapFreeRatio=500", "outside the allowed range", false},
      {"-Xss1k", "thread stack size specified is too small", false},
      // The VM ends the process itself here, after its abort hook.
      {"-Xms8g -Xmx8g", "Could not reserve enough space for 8388608", true},
  };
  for (const InstalledJdk& jdk : InstalledJdks()) {
    for (const auto& c : cases) {
      const std::string why = jdk.version + " " + c.parameters;
      FailingApp app;
      app.app().WriteProbeSettings("JRE Path=" + jdk.home +
                                   "\nVirtual Machine Parameters=" + c.parameters + "\n");
      const LaunchResult result =
          c.limitAddressSpace ? app.RunWithAddressLimit("4000000") : app.Run({});
      EXPECT_EQ(result.exitCode, 255) << why;
      const std::string text = app.DialogText();
      const std::string head = std::string(messages::kCreateFailed) + "\n";
      EXPECT_EQ(text.substr(0, head.size()), head) << why << ":\n" << text;
      EXPECT_NE(text.find(c.words), std::string::npos) << why << ":\n" << text;
      EXPECT_EQ(text.back(), '\n') << why;
      EXPECT_NE(text.substr(head.size(), 1), "\n") << why << ": the VM's words are trimmed";
      // The VM's own lines on the stream it chose, as always (some go to standard output), and
      // the message with them once more at the end of standard error.
      const size_t message = result.err.find(messages::kCreateFailed);
      ASSERT_NE(message, std::string::npos) << why << ":\n" << result.err;
      EXPECT_EQ(result.err.substr(message), text) << why;
      EXPECT_EQ(Count(result.out + result.err.substr(0, message), c.words), 1u)
          << why << ":\n"
          << result.out << result.err;
    }
  }
}

TEST_F(FailureTest, ExceptionOutOfMainIsShown) {
  const struct {
    const char* settings;  // extra lines of [Java Runtime Environment] and after
    std::vector<std::string> args;
    bool display;
    std::vector<std::string> dialog;  // empty: no dialog; "at" lines stand for any frame
    const char* why;
  } cases[] = {
      {"",
       {"throw"},
       true,
       {"java.lang.IllegalStateException: bad configuration", "at",
        "Caused by: java.io.FileNotFoundException: settings.cfg (No such file or directory)"},
       "its description, its frame and the innermost cause"},
      {"",
       {"deep"},
       true,
       {"java.lang.IllegalArgumentException: deep", "at", "at", "at", "at", "at", "at", "at", "at",
        "at", "at", "\t..."},
       "ten frames at most"},
      {"",
       {"badtostring"},
       true,
       {"fixture.app.Fails$Unprintable"},
       "a description that throws: the class name alone"},
      {"[Display]\nShow Exceptions=false\n", {"throw"}, true, {}, "turned off"},
      {"[Display]\nShow Exceptions=FALSE\n", {"throw"}, true, {}, "turned off in capitals"},
      {"[Display]\nShow Exceptions=no\n",
       {"throw"},
       true,
       {"java.lang.IllegalStateException: bad configuration", "at",
        "Caused by: java.io.FileNotFoundException: settings.cfg (No such file or directory)"},
       "any other value: on"},
      {"", {"throw"}, false, {}, "no display: standard error only, as before"},
      {"", {"exit", "3"}, true, {}, "System.exit is no failure to show"},
  };
  for (const auto& c : cases) {
    FailingApp app;
    app.app().WriteProbeSettings("JRE Path=" + OldestJdk().home + "\n" + c.settings,
                                 "fixture.app.Fails");
    const LaunchResult result = app.Run(c.args, c.display);
    EXPECT_EQ(result.exitCode, c.args[0] == "exit" ? 3 : 255) << c.why;
    EXPECT_EQ(app.DialogShown(), !c.dialog.empty()) << c.why;
    if (c.args[0] != "exit") {
      // The VM's description stays on standard error, and without a dialog it is all there is.
      EXPECT_NE(result.err.find("Exception in thread \"main\" "), std::string::npos)
          << c.why << ":\n"
          << result.err;
    }
    if (!c.display) {
      EXPECT_EQ(Count(result.err, "bad configuration"), 1u) << c.why << ":\n" << result.err;
    }
    if (c.dialog.empty()) continue;
    const std::vector<std::string> lines = Lines(app.DialogText());
    ASSERT_EQ(lines.size(), c.dialog.size()) << c.why << ":\n" << app.DialogText();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (c.dialog[i] == "at") {
        EXPECT_EQ(lines[i].rfind("\tat fixture.app.Fails.", 0), 0u) << c.why << ": " << lines[i];
      } else {
        EXPECT_EQ(lines[i], c.dialog[i]) << c.why;
      }
    }
  }
}

// The launch log: each launch appends its record as it goes, in the words jlaunch-check uses, then
// what the VM said and did and how the launch ended.
TEST_F(FailureTest, LaunchLogRecordsEachLaunchAndItsEnd) {
  const std::string jre = "JRE Path=" + OldestJdk().home + "\n";
  const std::string keyToFolder = "[Diagnostics]\nLog File=$APPDIR/logs/new/launch.log\n";
  const struct {
    std::string settings;  // after [Java Runtime Environment]'s Main Class
    std::vector<std::string> args;
    bool byVariable;  // JLAUNCH_LOG names the log (and wins over a key naming another)
    bool limitAddressSpace;
    int exitCode;
    std::vector<std::string> lines;  // in this order, among others
    const char* why;
  } cases[] = {
      {jre + keyToFolder,
       {"return"},
       false,
       false,
       0,
       {"arguments:      \"return\" ", "  [Diagnostics] Log File = \"$APPDIR/logs/new/launch.log\"",
        "runtime decision:", "VM options given:", "  -Dsun.java.command=fixture.app.Fails return",
        "VM created", "main called: fixture/app/Fails", "ended: main returned", "exit code: 0"},
       "a good launch, its folders created"},
      {jre + "Virtual Machine Parameters=-XX:+NoSuchFlag\n" + keyToFolder,
       {},
       true,
       false,
       255,
       {"  -XX:+NoSuchFlag", "VM not created",
        "the VM said while being created:", "  Unrecognized VM option 'NoSuchFlag'",
        "message shown:", "  JNI exception: failed to create the Java VM.", "exit code: -1"},
       "the VM refuses an option"},
      {jre + "Virtual Machine Parameters=-Xms8g -Xmx8g\n",
       {},
       true,
       true,
       255,
       {"VM not created",
        "the VM said while being created:", "  Error occurred during initialization of VM",
        "message shown:", "ended: the VM ended the process while being created", "exit code: -1"},
       "the VM ends the process while being created"},
      {jre,
       {"throw"},
       true,
       false,
       255,
       {"main called: fixture/app/Fails",
        "ended: main threw java.lang.IllegalStateException: bad configuration",
        "message shown:", "exit code: -1"},
       "main throws"},
      {jre + "[Display]\nShow Exceptions=false\n",
       {"throw"},
       true,
       false,
       255,
       {"ended: main threw java.lang.IllegalStateException: bad configuration", "exit code: -1"},
       "main throws, nothing shown"},
      {jre,
       {"exit", "3"},
       true,
       false,
       3,
       {"main called: fixture/app/Fails", "ended: System.exit(3)", "exit code: 3"},
       "System.exit(3) from main"},
      {"Minimum Version=99\n",
       {},
       true,
       false,
       255,
       {"runtime decision:", "message shown:", "exit code: -1"},
       "no runtime in range"},
  };
  for (const auto& c : cases) {
    FailingApp app;
    app.app().WriteProbeSettings(c.settings, "fixture.app.Fails");
    const std::string log =
        app.app().folder() / (c.byVariable ? "var/launch.log" : "logs/new/launch.log");
    std::map<std::string, std::string> env;
    if (c.byVariable) env["JLAUNCH_LOG"] = log;
    const LaunchResult result = c.limitAddressSpace
                                    ? app.RunWithAddressLimit("4000000", c.args, env)
                                    : app.Run(c.args, true, env);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.why << ":\n" << result.err;
    if (c.byVariable) {
      EXPECT_FALSE(fs::exists(app.app().folder() / "logs")) << c.why << ": the variable wins";
    }
    std::ifstream file(log, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    const std::vector<std::string> lines = Lines(text.str());
    ASSERT_FALSE(lines.empty()) << c.why << ": no log at " << log;
    EXPECT_EQ(lines[1].rfind("==== launch 20", 0), 0u) << c.why << ": " << lines[1];
    auto at = lines.begin();
    for (const std::string& expected : c.lines) {
      at = std::find(at, lines.end(), expected);
      ASSERT_TRUE(at != lines.end()) << c.why << ": no \"" << expected << "\" in order in\n"
                                     << text.str();
    }
    EXPECT_EQ(lines.back(), c.lines.back()) << c.why;
  }
}

// A log that cannot be written changes nothing: the same exit code, the same output and the same
// dialog as without one. And a second launch appends its own record.
TEST_F(FailureTest, LaunchLogThatCannotBeWrittenChangesNothing) {
  for (const char* mode : {"throw", "return"}) {
    FailingApp plain;
    plain.app().WriteProbeSettings("JRE Path=" + OldestJdk().home + "\n", "fixture.app.Fails");
    const LaunchResult without = plain.Run({mode});

    FailingApp logged;
    logged.app().WriteProbeSettings("JRE Path=" + OldestJdk().home + "\n[Diagnostics]\nLog File=" +
                                        (logged.app().folder() / "afile/launch.log") + "\n",
                                    "fixture.app.Fails");
    logged.app().folder().Write("afile", "a file where the log's folder would be");
    const LaunchResult with = logged.Run({mode});
    EXPECT_EQ(with.exitCode, without.exitCode) << mode;
    EXPECT_EQ(with.out, without.out) << mode;
    EXPECT_EQ(with.err, without.err) << mode;
    EXPECT_EQ(logged.DialogText(), plain.DialogText()) << mode;
  }

  FailingApp twice;
  twice.app().WriteProbeSettings("JRE Path=" + OldestJdk().home + "\n", "fixture.app.Fails");
  const std::string log = twice.app().folder() / "launch.log";
  twice.Run({"return"}, true, {{"JLAUNCH_LOG", log}});
  twice.Run({"exit", "3"}, true, {{"JLAUNCH_LOG", log}});
  std::ifstream file(log, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  EXPECT_EQ(Count(text.str(), "==== launch "), 2u) << text.str();
  EXPECT_LT(text.str().find("exit code: 0"), text.str().find("exit code: 3")) << text.str();
}

}  // namespace
