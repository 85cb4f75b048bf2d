// Launches against the fixture JVM library: what the launcher hands the VM, and the failures that
// a real VM cannot be made to show.
#include <dlfcn.h>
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

namespace {

namespace fs = std::filesystem;

// An install folder whose "JRE Path" names a runtime holding a fixture library variant.
class FixtureLaunch {
 public:
  explicit FixtureLaunch(const std::string& variant = "fakejvm") {
    fs::create_directories(app_.folder() / "jre/lib/server");
    fs::copy_file(std::string(JLAUNCH_FIXTURES) + "/" + variant + "/libjvm.so",
                  app_.folder() / "jre/lib/server/libjvm.so");
  }

  void WriteSettings(const std::string& vmParameters, const std::string& mainClass = "demo.Main") {
    app_.WriteSettings(
        "[Class Path]\nClass Path=lib/app.jar\n[Java Runtime Environment]\nMain Class=" +
        mainClass + "\nVirtual Machine Parameters=" + vmParameters +
        "\nJRE Path=" + app_.folder().path() + "/jre\n");
  }

  LaunchResult Run(const std::vector<std::string>& args = {}) { return app_.Run(args); }

  std::vector<std::string> Record() const {
    std::ifstream file(app_.folder() / "jre/lib/server/jvm-record.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // The recorded lines that start with `prefix`, in order.
  std::vector<std::string> Recorded(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : Record()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  const InstallFolder& app() const { return app_; }

 private:
  InstallFolder app_;
};

TEST(FixtureVm, ReceivesOptionsInOrderWithClassPathFirst) {
  FixtureLaunch launch;
  launch.WriteSettings("-Xmx256m \"-Dx=a b\" -Dy=1");
  const LaunchResult result = launch.Run();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(launch.Recorded("option "),
            (std::vector<std::string>{"option -Djava.class.path=lib/app.jar", "option -Xmx256m",
                                      "option -Dx=a b", "option -Dy=1",
                                      "option -Dsun.java.command=demo.Main"}));
  EXPECT_EQ(launch.Recorded("version "), std::vector<std::string>{"version 0x10002"});
  EXPECT_EQ(launch.Recorded("ignoreunrecognized "),
            std::vector<std::string>{"ignoreunrecognized 0"});
  // The hooks come before every option, each with its function, and no option carries extraInfo.
  const std::vector<std::string> record = launch.Record();
  const auto firstHook = std::find(record.begin(), record.end(), "hook vfprintf");
  ASSERT_TRUE(firstHook != record.end() && record.end() - firstHook >= 3);
  EXPECT_EQ(std::vector<std::string>(firstHook, firstHook + 3),
            (std::vector<std::string>{"hook vfprintf", "hook exit", "hook abort"}));
  EXPECT_TRUE(launch.Recorded("option ").size() > 0 &&
              std::find(record.begin(), record.end(), launch.Recorded("option ")[0]) > firstHook);
  EXPECT_TRUE(launch.Recorded("extrainfo").empty());
}

// What the VM prints goes to standard error as it always did; when creation fails it is also the
// second part of the message, and when the VM ends the process itself the message comes first.
TEST(FixtureVm, TheVmsWordsFollowTheCreationFailure) {
  const std::string create = messages::kCreateFailed;
  const std::string heap =
      "Error occurred during initialization of VM\n"
      "Could not reserve enough space for 4194304KB object heap\n";
  const struct {
    const char* parameters;
    int exitCode;
    std::string err;  // the whole of standard error
    const char* why;
  } cases[] = {
      {"--bogus", 255,
       "Unrecognized option: --bogus\n" + create + "\nUnrecognized option: --bogus\n",
       "the VM names the option it refuses"},
      {"\"-Dfixture.say=  two words \" -Dfixture.refuse=1", 255,
       "  two words \n" + create + "\ntwo words\n", "what the VM said, trimmed"},
      {"-Dfixture.refuse=1", 255, create, "the VM said nothing: the message alone"},
      {"-Dfixture.abort=1", 255, heap + create + "\n" + heap,
       "the VM ends the process: the message first, then -1"},
      {"-Dfixture.say=note", 0, "note\n", "a created VM's words are only passed on"},
  };
  for (const auto& c : cases) {
    FixtureLaunch launch;
    launch.WriteSettings(c.parameters);
    const LaunchResult result = launch.Run();
    EXPECT_EQ(result.exitCode, c.exitCode) << c.why;
    EXPECT_EQ(result.err, c.err) << c.why;
    EXPECT_TRUE(launch.Recorded("destroy").size() == (c.exitCode == 0 ? 1u : 0u)) << c.why;
  }
}

// System.exit ends the process with its code through the VM's exit hook.
TEST(FixtureVm, ExitFromMainKeepsItsCode) {
  FixtureLaunch launch;
  launch.WriteSettings("-Dfixture.exit=3");
  const LaunchResult result = launch.Run();
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_EQ(launch.Recorded("exit "), std::vector<std::string>{"exit 3"});
}

TEST(FixtureVm, PassesArgumentBytesAndCleansUp) {
  FixtureLaunch launch;
  launch.WriteSettings("");
  const std::vector<std::string> args = {"", "two words", "\xFC\xFF", "-nosplash"};
  const LaunchResult result = launch.Run(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> expected = {"main 4"};
  for (size_t i = 0; i < args.size(); ++i) {
    expected.push_back("arg " + std::to_string(i) + " " + Hex(args[i]));
  }
  std::vector<std::string> got = launch.Recorded("main ");
  for (const std::string& line : launch.Recorded("arg ")) got.push_back(line);
  EXPECT_EQ(got, expected);
  EXPECT_EQ(launch.Recorded("findclass demo/"), std::vector<std::string>{"findclass demo/Main"});
  // The thread detaches before the VM is destroyed, and the launcher breaks no JNI rule.
  const std::vector<std::string> record = launch.Record();
  const auto detach = std::find(record.begin(), record.end(), "detach");
  const auto destroy = std::find(record.begin(), record.end(), "destroy");
  EXPECT_TRUE(detach != record.end() && destroy != record.end() && detach < destroy);
  for (const char* misuse : {"bad-ref", "jni-with-pending", "jni-detached", "unexpected", "leak"}) {
    EXPECT_TRUE(launch.Recorded(misuse).empty()) << misuse;
  }
}

TEST(FixtureVm, DecodesWithTheNativeEncodingOrFallsBack) {
  struct Case {
    const char* parameters;
    std::vector<std::string> lookups;  // what the launcher asked the VM
  } cases[] = {
      {"-Dfixture.encoding=ISO-8859-1", {"getproperty sun.jnu.encoding", "forname ISO-8859-1"}},
      {"-Dfixture.noencoding=1", {"getproperty sun.jnu.encoding"}},
  };
  for (const auto& c : cases) {
    FixtureLaunch launch;
    launch.WriteSettings(c.parameters);
    const LaunchResult result = launch.Run({"x"});
    EXPECT_EQ(result.exitCode, 0) << c.parameters << result.err;
    std::vector<std::string> got = launch.Recorded("getproperty ");
    for (const std::string& line : launch.Recorded("forname ")) got.push_back(line);
    EXPECT_EQ(got, c.lookups) << c.parameters;
    EXPECT_EQ(launch.Recorded("arg 0 "), std::vector<std::string>{"arg 0 78"}) << c.parameters;
  }
}

struct FailureCase {
  const char* variant;
  const char* parameters;
  std::string message;  // exact standard error after the fixture's own lines
  const char* why;
};

TEST(FixtureVm, FailuresGiveTheirMessageAndMinusOne) {
  const FailureCase cases[] = {
      {"fakejvm_nocreate", "", std::string(messages::kNoCreateEntryStart) + "2).\n",
       "no JNI_CreateJavaVM"},
      {"fakejvm_nodefault", "", std::string(messages::kNoCreateEntryStart) + "2).\n",
       "no JNI_GetDefaultJavaVMInitArgs"},
      {"fakejvm", "-Dfixture.refuse=1", messages::kCreateFailed, "creation refused"},
      {"fakejvm", "-Dfixture.nomain=clean", messages::kNoMainMethod, "no main, nothing pending"},
      {"fakejvm", "-Dfixture.nomain=pending", "", "no main, exception described only"},
      {"fakejvm", "-Dfixture.detachfail=1", "", "detaching fails"},
      {"fakejvm", "-Dfixture.throw=1", "", "main throws"},
      {"fakejvm", "-Dfixture.missingclass=1",
       messages::Format(messages::kMainClassNotFound, "demo/Main"), "class not found"},
      {"fakejvm", "-Dfixture.nostringclass=1",
       messages::Format(messages::kLoadMainClassFailed, "demo/Main"),
       "no Java string for the class name"},
  };
  for (const FailureCase& c : cases) {
    FixtureLaunch launch(c.variant);
    launch.WriteSettings(c.parameters);
    const LaunchResult result = launch.Run();
    EXPECT_EQ(result.exitCode, 255) << c.why;
    const std::string err = result.err;
    const std::string message = c.message;
    EXPECT_TRUE(err.size() >= message.size() &&
                err.compare(err.size() - message.size(), message.size(), message) == 0)
        << c.why << ":\n"
        << err;
    if (message.empty()) {
      EXPECT_EQ(err.find("main class"), std::string::npos) << c.why;
      EXPECT_EQ(err.find("No main method"), std::string::npos) << c.why;
    }
  }
}

// The JVM library is bound lazily, as the JDK's own libraries are used; what makes a real one
// unusable is still found when it is loaded, with the loader's reason: a library it needs that is
// missing, or one too old for it (a JDK built for a newer C library).
TEST(FixtureVm, LoadFailuresOfTheLibrarysOwnNeedsAreReported) {
  const std::string fixtures = JLAUNCH_FIXTURES;
  const struct {
    const char* dependency;  // copied beside the library; empty: none
    const char* reason;      // on the line after the message; empty: the launch succeeds
  } cases[] = {
      {"fakejvm_needsdep", ""},
      {"", "libfakedep.so: cannot open shared object file"},
      {"fakedep_old", "version `FIXTURE_2' not found"},
  };
  for (const auto& c : cases) {
    FixtureLaunch launch("fakejvm_needsdep");
    const fs::path library = launch.app().folder() / "jre/lib/server/libjvm.so";
    if (*c.dependency) {
      fs::copy_file(fixtures + "/" + c.dependency + "/libfakedep.so",
                    library.parent_path() / "libfakedep.so");
    }
    launch.WriteSettings("");
    const LaunchResult result = launch.Run();
    if (!*c.reason) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(launch.Recorded("dep "), std::vector<std::string>{"dep 42"});
      continue;
    }
    EXPECT_EQ(result.exitCode, 255) << c.reason;
    const std::string message = messages::Format(messages::kLoadFailedStart, library.string());
    EXPECT_EQ(result.err.rfind(message, 0), 0u) << result.err;
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_TRUE(launch.Record().empty()) << "nothing of the library ran";
  }
}

TEST(FixtureVm, ThrowingMainIsDescribedThenDetachedAndDestroyed) {
  FixtureLaunch launch;
  launch.WriteSettings("-Dfixture.throw=1");
  const LaunchResult result = launch.Run();
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find("thrown by main"), std::string::npos) << result.err;
  const std::vector<std::string> record = launch.Record();
  const auto describe =
      std::find(record.begin(), record.end(), "describe java/lang/RuntimeException");
  const auto detach = std::find(record.begin(), record.end(), "detach");
  const auto destroy = std::find(record.begin(), record.end(), "destroy");
  ASSERT_NE(describe, record.end());
  EXPECT_TRUE(describe < detach && detach < destroy);
}

TEST(FixtureVm, FailedCreationDestroysNothing) {
  FixtureLaunch launch;
  launch.WriteSettings("-Dfixture.refuse=1");
  launch.Run();
  EXPECT_TRUE(launch.Recorded("destroy").empty());
  EXPECT_TRUE(launch.Recorded("findclass").empty());
}

// The launcher requires JNI_GetDefaultJavaVMInitArgs to exist but never calls it. The fixture
// treats a call as a misuse: it records it and ends the process as abort() does.
TEST(FixtureVm, DefaultInitArgsAreNeverAskedFor) {
  FixtureLaunch launch;
  launch.WriteSettings("");
  const LaunchResult result = launch.Run();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(launch.Recorded("unexpected").empty());
  EXPECT_FALSE(launch.Recorded("main ").empty());

  // The trap itself works: a process that calls the entry point ends with SIGABRT, on record.
  const std::string library = launch.app().folder() / "jre/lib/server/libjvm.so";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    void* handle = dlopen(library.c_str(), RTLD_NOW);
    using Entry = int (*)(void*);
    Entry entry =
        handle ? reinterpret_cast<Entry>(dlsym(handle, "JNI_GetDefaultJavaVMInitArgs")) : nullptr;
    char args[64] = {};
    if (entry) entry(args);
    _exit(entry ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
  EXPECT_EQ(launch.Recorded("unexpected"), std::vector<std::string>{"unexpected getdefaultargs"});
}

}  // namespace
