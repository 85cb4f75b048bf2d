// The [Application] section on the real JVMs: one instance with a later launch's folder and
// arguments handed over, the working folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/launch_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The application that writes its events to a log file (tests/fixtures/java/.../Desktop.java).
class DesktopApp {
 public:
  // The log path goes into -Ddesktop.log so the Java fixture writes its events there, and
  // `parameters` follows it after a blank. The `application` text is appended verbatim after the
  // [Application] header, so callers end each of its lines with their own "\n".
  explicit DesktopApp(const std::string& application, const std::string& parameters = "") {
    // Set before WriteSettings because the settings text embeds this path.
    log_ = app_.folder() / "events.log";
    app_.WriteSettings("[Class Path]\nClass Path=" + std::string(JLAUNCH_TEST_CLASSES) +
                       "\n[Java Runtime Environment]\nMain Class=fixture.app.Desktop\n"
                       "JRE Path=" +
                       OldestJdk().home + "\nVirtual Machine Parameters=-Ddesktop.log=" + log_ +
                       " " + parameters + "\n[Application]\n" + application);
  }

  const InstallFolder& app() const { return app_; }

  // Rereads the whole log on every call, so a line the application is still writing may come back
  // cut short; a log that does not exist yet gives an empty vector.
  std::vector<std::string> Events() const {
    std::ifstream file(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Lines that start with `prefix`.
  std::vector<std::string> EventsStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : Events()) {
      // rfind with position 0 can only match at the start, so this is a starts-with test.
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    }
    return found;
  }

  // Waits (bounded) until `count` lines start with `prefix`.
  bool WaitFor(const std::string& prefix, size_t count = 1, int seconds = 60) const {
    // Polls every 50 ms, rereading the file each time. It returns false on timeout rather than
    // failing, so callers wrap it in ASSERT_TRUE or EXPECT_TRUE; `count` is a minimum, not an
    // exact number.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
      if (EventsStarting(prefix).size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  InstallFolder app_;
  std::string log_;
};

// A launch in the background: started in `folder`, its output in files of its own.
class Background {
 public:
  Background(const std::string& program, const std::vector<std::string>& args,
             const std::string& folder, const std::vector<std::string>& extraEnv = {}) {
    // argv[0] is the program itself. argp points into these strings' buffers, so `argv` must stay
    // unchanged until posix_spawn has returned.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);
    // The child's locale is fixed to C.UTF-8. DISPLAY, LANG, LC_ALL, XDG_RUNTIME_DIR and LD_DEBUG
    // are never inherited, so a test sets them only through `extraEnv`, which is appended last.
    std::vector<std::string> env = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
    for (char** e = environ; *e; ++e) {
      const std::string item(*e);
      // An entry without '=' makes find return npos, and the whole entry becomes the key.
      const std::string key = item.substr(0, item.find('='));
      if (key == "DISPLAY" || key == "LANG" || key == "LC_ALL" || key == "XDG_RUNTIME_DIR" ||
          key == "LD_DEBUG") {
        continue;
      }
      env.push_back(item);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null. Output and error go to files in this object's own TempFolder,
    // which is constructed before the constructor body runs because members initialise first.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (outputs_ / "out").c_str(), O_WRONLY | O_CREAT,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, (outputs_ / "err").c_str(), O_WRONLY | O_CREAT,
                                     0600);
    // The child changes to `folder` before it executes, so the launch sees `folder` as its working
    // folder without the test process changing its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // On failure pid_ stays -1, so Wait returns -1 at once and the destructor signals nothing.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    // A child still running when the object goes away, for example after an ASSERT returned early,
    // is killed and reaped so no launch outlives its test.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit code, or -1 when the process is still running after `seconds`.
  int Wait(int seconds = 60) {
    // Polls with WNOHANG every 10 ms. A death by signal maps to 128 plus the signal number, so
    // SIGKILL (9) gives 137. Clearing pid_ after a reap makes a second Wait return -1 and stops
    // the destructor from killing a reused pid.
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (pid_ > 0 && Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Kill() {
    // Reaps right after the kill and clears pid_, so the destructor does not signal again.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::string Err() const { return Read("err"); }
  std::string Out() const { return Read("out"); }

 private:
  // Reads whatever the child has written so far, so Err can be polled while the process still
  // runs, as the restart test does.
  std::string Read(const std::string& name) const {
    std::ifstream file(outputs_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TempFolder outputs_;
  pid_t pid_ = -1;
};

// The two places of the name: a socket beside a lock file in $XDG_RUNTIME_DIR, and the abstract
// socket when that folder is not set.
struct NamePlace {
  const char* what;
  bool runtimeFolder;
};
const NamePlace kPlaces[] = {{"runtime folder", true}, {"abstract socket", false}};

class SingleInstance : public ::testing::TestWithParam<NamePlace> {
 protected:
  std::vector<std::string> Env() const {
    std::vector<std::string> env;
    // Background drops the inherited XDG_RUNTIME_DIR, so in the abstract-socket case the launch
    // runs with the variable unset.
    if (GetParam().runtimeFolder) env.push_back("XDG_RUNTIME_DIR=" + runtime_.path());
    return env;
  }
  // A name of each test's own: the abstract namespace is shared by the whole machine.
  std::string Name() const {
    // The pid keeps concurrent runs of the suite on one machine apart, and the test name keeps
    // this suite's tests apart.
    return "Acme.Test." + std::to_string(getpid()) + "." +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  // runtime_ serves as XDG_RUNTIME_DIR. elsewhere_ is a folder other than the install folder, so a
  // launch's folder handed to the handler can be told apart from the first's.
  TempFolder runtime_;
  TempFolder elsewhere_;
};

// The name generator gives the instantiations readable suffixes instead of indices.
INSTANTIATE_TEST_SUITE_P(Places, SingleInstance, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) {
                           return std::string(info.param.runtimeFolder ? "RuntimeFolder"
                                                                       : "AbstractSocket");
                         });

TEST_P(SingleInstance, HandsFolderAndArgumentsToTheFirstWithoutAVm) {
  DesktopApp desktop(
      "Single Instance=" + Name() + "\nInstance Handler=fixture.app.Desktop.handle\n",
      "-Ddesktop.linger=8000");
  Background first(desktop.app().exe(), {"first"}, desktop.app().folder().path(), Env());
  // The second launch starts only once the first has reached main, so it finds a running instance
  // to hand over to.
  ASSERT_TRUE(desktop.WaitFor("main pid")) << first.Err();

  // Any bytes: non-ASCII, blanks, an empty argument; LD_DEBUG lists every library loaded.
  const std::vector<std::string> args = {
      "\xC3\xBC\x6E\xC3\xAF c\xC3\xB6"
      "d\xC3\xA9",
      "", "two words", "\xF0\x9F\x98\x80"};
  std::vector<std::string> env = Env();
  // LD_DEBUG=files makes the dynamic loader report each library it loads on standard error; the
  // check on "file=" below confirms the report is there, or the missing libjvm.so would prove
  // nothing.
  env.push_back("LD_DEBUG=files");
  const std::string launchLog = elsewhere_ / "launch.log";
  env.push_back("JLAUNCH_LOG=" + launchLog);
  const auto started = Clock::now();
  Background second(desktop.app().exe(), args, elsewhere_.path(), env);
  const int code = second.Wait();
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(code, 0) << second.Err();
  EXPECT_LT(seconds, 2.0);
  EXPECT_EQ(second.Err().find("libjvm.so"), std::string::npos) << "the second loaded a VM";
  EXPECT_NE(second.Err().find("file="), std::string::npos) << "LD_DEBUG said nothing";
  std::ifstream logFile(launchLog);
  const std::string logged((std::istreambuf_iterator<char>(logFile)),
                           std::istreambuf_iterator<char>());
  EXPECT_NE(logged.find("application: handed over to the running instance of " + Name()),
            std::string::npos)
      << logged;

  ASSERT_TRUE(desktop.WaitFor("handler "));
  // The folder and each argument pass through Hex, which keeps the empty argument and the blanks
  // apart in one line; argc=4 counts the empty argument too.
  std::string expected = "handler main=true folder=" + Hex(elsewhere_.path()) + " argc=4";
  for (const std::string& a : args) expected += " " + Hex(a);
  EXPECT_EQ(desktop.EventsStarting("handler "), std::vector<std::string>{expected});
  // A single main line shows the second launch never ran main itself.
  EXPECT_EQ(desktop.EventsStarting("main pid").size(), 1u);
  EXPECT_EQ(first.Wait(), 0) << first.Err();
}

TEST_P(SingleInstance, HandlesLaterLaunchesInOrderAndSurvivesAThrowingHandler) {
  DesktopApp desktop(
      "Single Instance=" + Name() + "\nInstance Handler=fixture.app.Desktop.handle\n",
      "-Ddesktop.linger=8000");
  Background first(desktop.app().exe(), {}, desktop.app().folder().path(), Env());
  ASSERT_TRUE(desktop.WaitFor("main pid"));
  // Each later launch is waited for before the next starts, so the handler lines must come in this
  // order; "throw" goes first to show the instance keeps handling after a throwing handler.
  for (const char* arg : {"throw", "one", "two"}) {
    Background later(desktop.app().exe(), {arg}, elsewhere_.path(), Env());
    EXPECT_EQ(later.Wait(), 0) << later.Err();
  }
  ASSERT_TRUE(desktop.WaitFor("handler ", 3));
  const std::vector<std::string> handled = desktop.EventsStarting("handler ");
  ASSERT_EQ(handled.size(), 3u);
  EXPECT_NE(handled[0].find(Hex("throw")), std::string::npos);
  EXPECT_NE(handled[1].find(Hex("one")), std::string::npos);
  EXPECT_NE(handled[2].find(Hex("two")), std::string::npos);
  EXPECT_EQ(first.Wait(), 0);
  // The VM described the handler's exception, and the application went on to its end.
  EXPECT_NE(first.Err().find("handler failure"), std::string::npos) << first.Err();
  EXPECT_EQ(desktop.EventsStarting("main done").size(), 1u);
}

// No handler, or one that cannot be found: the later launch still ends at once with 0, and the
// arguments are dropped.
TEST_P(SingleInstance, WithoutAHandlerTheLaterLaunchStillEnds) {
  for (const std::string& handler : {std::string(), std::string("fixture.app.Desktop.missing"),
                                     std::string("no.such.Class.handle")}) {
    SCOPED_TRACE(handler);
    DesktopApp desktop("Single Instance=" + Name() + "\nInstance Handler=" + handler + "\n",
                       "-Ddesktop.linger=3000");
    std::vector<std::string> env = Env();
    const std::string launchLog = elsewhere_ / "launch.log";
    // elsewhere_ is reused on each pass of the loop, so a log left over from the previous handler
    // could otherwise satisfy the check below.
    std::filesystem::remove(launchLog);
    env.push_back("JLAUNCH_LOG=" + launchLog);
    Background first(desktop.app().exe(), {}, desktop.app().folder().path(), env);
    ASSERT_TRUE(desktop.WaitFor("main pid"));
    // Only the first launch gets JLAUNCH_LOG, so the log read below comes from the first instance
    // alone.
    Background second(desktop.app().exe(), {"x"}, elsewhere_.path(), Env());
    EXPECT_EQ(second.Wait(10), 0) << second.Err();
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    // The first instance's launch log says why the arguments went nowhere.
    std::ifstream logFile(launchLog);
    const std::string logged((std::istreambuf_iterator<char>(logFile)),
                             std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("arguments are dropped"), std::string::npos) << logged;
    EXPECT_TRUE(desktop.EventsStarting("handler ").empty());
    EXPECT_EQ(desktop.EventsStarting("main pid").size(), 1u);
  }
}

TEST_P(SingleInstance, AKilledFirstNeverBlocksTheNext) {
  DesktopApp desktop(
      "Single Instance=" + Name() + "\nInstance Handler=fixture.app.Desktop.handle\n",
      "-Ddesktop.linger=30000");
  Background first(desktop.app().exe(), {"first"}, desktop.app().folder().path(), Env());
  ASSERT_TRUE(desktop.WaitFor("main pid"));
  // SIGKILL gives the first no chance to clean up, so whatever it held for the name is left behind
  // for the next launch to take over.
  first.Kill();
  // The next launch is the first now: it runs main itself, promptly.
  const auto started = Clock::now();
  Background next(desktop.app().exe(), {"next"}, elsewhere_.path(), Env());
  // Two main lines are awaited: the killed first's and the next one's, and the next one's is at
  // index 1.
  ASSERT_TRUE(desktop.WaitFor("main pid", 2, 20)) << next.Err();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - started).count(), 9.0);
  EXPECT_NE(desktop.EventsStarting("main pid")[1].find(Hex("next")), std::string::npos);
  EXPECT_TRUE(desktop.EventsStarting("handler ").empty());
}

TEST_P(SingleInstance, OfTwoAtOnceExactlyOneIsTheFirst) {
  DesktopApp desktop(
      "Single Instance=" + Name() + "\nInstance Handler=fixture.app.Desktop.handle\n",
      "-Ddesktop.linger=4000");
  // Both start at once in the same folder. One main line and one handler line together show that
  // exactly one became the first and the other handed over.
  Background one(desktop.app().exe(), {"one"}, elsewhere_.path(), Env());
  Background two(desktop.app().exe(), {"two"}, elsewhere_.path(), Env());
  EXPECT_EQ(one.Wait(), 0) << one.Err();
  EXPECT_EQ(two.Wait(), 0) << two.Err();
  EXPECT_EQ(desktop.EventsStarting("main pid").size(), 1u);
  EXPECT_EQ(desktop.EventsStarting("handler ").size(), 1u);
}

// A later launch that comes while the first's VM is still starting is answered at once, and its
// arguments wait for main.
TEST_P(SingleInstance, HoldsTheHandlerUntilMainIsCalled) {
  DesktopApp desktop(
      "Single Instance=" + Name() + "\nInstance Handler=fixture.app.Desktop.handle\n",
      "-Ddesktop.startDelay=3000 -Ddesktop.linger=2000");
  Background first(desktop.app().exe(), {}, desktop.app().folder().path(), Env());
  // The second starts 700 ms in, inside the first's startup that desktop.startDelay holds back.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  const auto started = Clock::now();
  Background second(desktop.app().exe(), {"early"}, elsewhere_.path(), Env());
  EXPECT_EQ(second.Wait(), 0) << second.Err();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - started).count(), 2.0);
  // Still empty because the delayed startup has not yet let the first write any event.
  EXPECT_TRUE(desktop.Events().empty()) << "main ran before its class was initialised";
  ASSERT_TRUE(desktop.WaitFor("handler "));
  // The handler ran once main had been entered (main sets the flag as its first statement).
  const std::vector<std::string> handled = desktop.EventsStarting("handler ");
  ASSERT_EQ(handled.size(), 1u);
  EXPECT_EQ(handled[0].rfind("handler main=true ", 0), 0u) << handled[0];
  EXPECT_NE(handled[0].find(Hex("early")), std::string::npos) << handled[0];
  EXPECT_EQ(first.Wait(), 0) << first.Err();
}

// System.exit with the restart code: a new process with the same arguments and folder that reads
// the settings anew (the application changed one), and owns the single-instance name.
TEST(Restart, StartsTheSameLaunchAgainWithFreshSettings) {
  TempFolder elsewhere;
  const std::string name = "Acme.Restart." + std::to_string(getpid());
  DesktopApp desktop("Single Instance=" + name +
                         "\nInstance Handler=fixture.app.Desktop.handle\nRestart Exit Code=42\n",
                     "-Ddesktop.setting=old -Ddesktop.restartCode=42 -Ddesktop.linger=4000");
  // The application rewrites its own settings file before it exits.
  std::ifstream in(desktop.app().settingsPath());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // A replacement of length 0 inserts: "-Ddesktop.settings=<path> " is placed in front of the old
  // setting, telling the application which file to rewrite.
  text.replace(text.find("-Ddesktop.setting=old"), 0,
               "-Ddesktop.settings=" + desktop.app().settingsPath() + " ");
  std::ofstream(desktop.app().settingsPath()) << text;

  const std::vector<std::string> args = {"\xC3\xA9t\xC3\xA9", "two words"};
  // No extra environment here, so the launch runs without XDG_RUNTIME_DIR.
  Background first(desktop.app().exe(), args, elsewhere.path());
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  ASSERT_TRUE(desktop.WaitFor("main pid", 2)) << first.Err();
  const std::vector<std::string> runs = desktop.EventsStarting("main pid");
  const std::string same = " cwd=" + Hex(elsewhere.path());
  const std::string sameArgs = " argc=2 " + Hex(args[0]) + " " + Hex(args[1]);
  for (const std::string& run : runs) {
    EXPECT_NE(run.find(same), std::string::npos) << run;
    EXPECT_NE(run.find(sameArgs), std::string::npos) << run;
  }
  EXPECT_NE(runs[0].find("setting=old restarts=null"), std::string::npos) << runs[0];
  EXPECT_NE(runs[1].find("setting=new restarts="), std::string::npos) << runs[1];
  // "main pid" is 8 characters, so the space found from index 9 ends the pid: for "main pid 123
  // cwd=..." the prefix is "main pid 123". Unequal prefixes mean the two runs had different pids.
  EXPECT_NE(runs[0].substr(0, runs[0].find(' ', 9)), runs[1].substr(0, runs[1].find(' ', 9)));

  // The new process owns the name: a later launch hands over to it.
  Background later(desktop.app().exe(), {"later"}, elsewhere.path());
  EXPECT_EQ(later.Wait(), 0) << later.Err();
  EXPECT_TRUE(desktop.WaitFor("handler "));
  EXPECT_TRUE(desktop.WaitFor("main done"));
  EXPECT_EQ(desktop.EventsStarting("main pid").size(), 2u);
}

TEST(Restart, StopsAfterFiveWithinAMinuteAndPassesTheCodeOn) {
  DesktopApp desktop("Restart Exit Code=7\n", "-Ddesktop.restartCode=7 -Ddesktop.restartAlways=1");
  Background first(desktop.app().exe(), {}, desktop.app().folder().path());
  EXPECT_EQ(first.Wait(), 0) << first.Err();
  // The sixth process is refused a restart and says so on the standard error it inherited.
  const auto end = Clock::now() + std::chrono::seconds(90);
  while (first.Err().find("Not restarting") == std::string::npos && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_NE(first.Err().find("Not restarting after exit code 7: 5 restarts within 60 seconds"),
            std::string::npos)
      << first.Err();
  const std::vector<std::string> runs = desktop.EventsStarting("main pid");
  // Six main lines: the original process plus the five restarts it was allowed.
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_NE(runs[0].find("restarts=null"), std::string::npos);
  // Each new process carries one more restart.
  for (size_t i = 1; i < runs.size(); ++i) {
    // The text after "restarts=" (9 characters) is taken up to the next blank, and its commas are
    // counted; run i carries i-1 commas, so run 3 carries 2.
    const std::string carried = runs[i].substr(runs[i].find("restarts=") + 9);
    EXPECT_EQ(std::count(carried.begin(), carried.begin() + carried.find(' '), ','),
              static_cast<long>(i - 1))
        << runs[i];
  }
}

TEST(WorkingDirectory, RelativeClassPathFromTheRoot) {
  InstallFolder app;
  // The class path "classes" exists only inside the install folder, through this link, so it
  // resolves only if the launch works from there.
  fs::create_directory_symlink(JLAUNCH_TEST_CLASSES, app.folder() / "classes");
  const std::string log = app.folder() / "events.log";
  app.WriteSettings(
      "[Class Path]\nClass Path=classes\n[Java Runtime Environment]\n"
      "Main Class=fixture.app.Desktop\nJRE Path=" +
      OldestJdk().home + "\nVirtual Machine Parameters=-Ddesktop.log=" + log +
      " -Ddesktop.relative=app.ini\n[Application]\nWorking Directory=$APPDIR\n");
  // Started from "/", the relative class path and app.ini can be found only if the launcher moved
  // to $APPDIR.
  Background launch(app.exe(), {}, "/");
  EXPECT_EQ(launch.Wait(), 0) << launch.Err();
  std::ifstream file(log);
  std::string events((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(events.find("cwd=" + Hex(app.folder().path())), std::string::npos) << events;
  EXPECT_NE(events.find("relative app.ini=true"), std::string::npos) << events;
}

TEST(WorkingDirectory, AMissingFolderIsNamedAndTheLaunchFails) {
  InstallFolder app;
  app.WriteProbeSettings("JRE Path=" + OldestJdk().home +
                         "\n[Application]\nWorking Directory=$APPDIR/missing\n");
  const LaunchResult result = app.Run({});
  // A missing working folder ends the launch with 255, and the folder's name must appear in the
  // error.
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find(app.folder() / "missing"), std::string::npos) << result.err;
  // Nothing on standard output means the application never ran.
  EXPECT_TRUE(result.out.empty()) << "the VM ran";
}

}  // namespace
