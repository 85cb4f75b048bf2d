// The start-up cache on the real JVMs: made on the first run and used on the next, a new archive
// for each change of what makes it valid, and every damaged or contested case still a launch.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/launch_fixture.h"

namespace {

namespace fs = std::filesystem;

// The runtimes that keep an archive of application classes (13 on).
std::vector<InstalledJdk> CachingJdks() {
  std::vector<InstalledJdk> found;
  for (const InstalledJdk& jdk : InstalledJdks()) {
    if (jdk.feature >= 13) found.push_back(jdk);
  }
  return found;
}

// An installed application made of one jar (the runtimes archive no classes from folders), with
// the cache in a folder of the test and the VM's class loading logged on the output: the lines
// before the application's own tell whether its class came from the archive. (A VM that makes an
// AOT cache at exit starts another VM then, with the same options.)
class CachedApp {
 public:
  explicit CachedApp(const InstalledJdk& jdk) : jdk_(jdk) {
    jar_ = app_.folder() / "app.jar";
    MakeJar();
    cache_ = app_.folder() / "cache";
    Write(jdk.home, "");
  }

  void Write(const std::string& jrePath, const std::string& parameters) const {
    app_.WriteSettings(
        "[Class Path]\nClass Path=$APPDIR/app.jar\n[Java Runtime Environment]\n"
        "Main Class=fixture.app.SwingProbe\nJRE Path=" +
        jrePath + "\nStart-up Cache=" + cache_ + "\nVirtual Machine Parameters=" +
        "-Djava.awt.headless=true -Xlog:class+load=info " + parameters + "\n");
  }

  // Builds the jar again: new bytes' time, the same classes.
  void MakeJar() const {
    const std::string command = jdk_.home + "/bin/jar cf " + jar_ +
                                " -C " JLAUNCH_TEST_CLASSES " fixture/app/SwingProbe.class";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  LaunchResult Run() const {
    last_ = app_.Run({});
    return last_;
  }

  // Whether the last run took the application's class from an archive.
  bool UsedArchive() const {
    const std::string ours = last_.out.substr(0, last_.out.find("swing ready"));
    return ours.find("fixture.app.SwingProbe source: shared objects file") != std::string::npos;
  }

  // The archives in the cache folder (finished ones, not their companions).
  std::set<std::string> Archives() const {
    std::set<std::string> names;
    if (!fs::exists(cache_)) return names;
    for (const auto& entry : fs::directory_iterator(cache_)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".jsa" || ext == ".aot") names.insert(entry.path().string());
    }
    return names;
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    if (!fs::exists(cache_)) return names;
    for (const auto& entry : fs::directory_iterator(cache_))
      names.insert(entry.path().filename().string());
    return names;
  }

  const InstallFolder& app() const { return app_; }
  const std::string& cache() const { return cache_; }
  const std::string& jar() const { return jar_; }
  const InstalledJdk& jdk() const { return jdk_; }

 private:
  InstalledJdk jdk_;
  InstallFolder app_;
  std::string jar_;
  std::string cache_;
  mutable LaunchResult last_;
};

// No class-sharing word reaches the user's console.
void ExpectQuietConsole(const LaunchResult& result, const std::string& context) {
  for (const char* word : {"[warning]", "[error", "shared archive", "AOT cache has"}) {
    EXPECT_EQ(result.out.find(word), std::string::npos) << context << "\n" << result.out;
    EXPECT_EQ(result.err.find(word), std::string::npos) << context << "\n" << result.err;
  }
}

TEST(StartupCache, IsMadeOnTheFirstRunAndUsedOnTheNext) {
  for (const InstalledJdk& jdk : CachingJdks()) {
    CachedApp app(jdk);
    const LaunchResult first = app.Run();
    ASSERT_EQ(first.exitCode, 0) << jdk.version << first.err;
    EXPECT_TRUE(first.OutHas("swing ready")) << jdk.version;
    EXPECT_FALSE(app.UsedArchive()) << jdk.version;
    ASSERT_EQ(app.Archives().size(), 1u) << jdk.version;
    for (const std::string& name : app.Files()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << jdk.version << ": " << name << " left";
    }

    const LaunchResult second = app.Run();
    ASSERT_EQ(second.exitCode, 0) << jdk.version << second.err;
    EXPECT_TRUE(app.UsedArchive()) << jdk.version << ": the second run read no archive";
    ExpectQuietConsole(second, jdk.version);
  }
}

TEST(StartupCache, ProcessEndedInsideTheVmStillMovesTheArchiveIntoPlace) {
  // System.exit ends the process from a Java thread: the archive is finished by the VM's exit.
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13) GTEST_SKIP();
  CachedApp app(jdk);
  app.Write(jdk.home, "-Dprobe.exit=1");
  ASSERT_EQ(app.Run().exitCode, 0);
  ASSERT_EQ(app.Archives().size(), 1u);
  ASSERT_EQ(app.Run().exitCode, 0);
  EXPECT_TRUE(app.UsedArchive());
}

TEST(StartupCache, AChangedJarRuntimeOrOptionGivesANewArchive) {
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13) GTEST_SKIP();
  CachedApp app(jdk);
  ASSERT_EQ(app.Run().exitCode, 0);
  std::set<std::string> seen = app.Archives();
  ASSERT_EQ(seen.size(), 1u);

  // The same runtime under another path: another JVM library as far as the launcher can tell.
  const std::string otherHome = app.app().folder() / "runtime";
  fs::create_directory_symlink(jdk.home, otherHome);
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"jar rebuilt",
       [&] {
         fs::last_write_time(app.jar(), fs::last_write_time(app.jar()) - std::chrono::hours(1));
       }},
      {"option that changes class loading", [&] { app.Write(jdk.home, "--add-modules=java.sql"); }},
      {"runtime", [&] { app.Write(otherHome, "--add-modules=java.sql"); }},
  };
  for (const Change& change : changes) {
    change.apply();
    const LaunchResult written = app.Run();
    ASSERT_EQ(written.exitCode, 0) << change.what << written.err;
    EXPECT_FALSE(app.UsedArchive()) << change.what << ": an archive of before was used";
    const std::set<std::string> now = app.Archives();
    EXPECT_EQ(now.size(), seen.size() + 1) << change.what;
    seen = now;
    ASSERT_EQ(app.Run().exitCode, 0);
    EXPECT_TRUE(app.UsedArchive()) << change.what;
  }
  // An option that does not change class loading keeps the archive.
  app.Write(otherHome, "--add-modules=java.sql -Dapp.theme=dark");
  ASSERT_EQ(app.Run().exitCode, 0);
  EXPECT_TRUE(app.UsedArchive());
  EXPECT_EQ(app.Archives(), seen);
}

TEST(StartupCache, DamagedArchiveIsNotUsedAndTheLaunchGoesOn) {
  struct Damage {
    const char* what;
    bool keepStamp;  // size and time as sealed: only the runtime can tell
    std::function<void(const std::string&)> apply;
  } damages[] = {
      {"truncated", false,
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); }},
      {"header zeroed", true,
       [](const std::string& path) {
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         const std::string zeros(4096, '\0');
         file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
       }},
      {"replaced by another file", false,
       [](const std::string& path) { std::ofstream(path, std::ios::binary) << "not an archive"; }},
  };
  for (const InstalledJdk& jdk : CachingJdks()) {
    CachedApp app(jdk);
    ASSERT_EQ(app.Run().exitCode, 0) << jdk.version;
    for (const Damage& damage : damages) {
      const std::string context = jdk.version + ", " + damage.what;
      ASSERT_EQ(app.Archives().size(), 1u) << context;
      const std::string archive = *app.Archives().begin();
      fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write);
      const auto time = fs::last_write_time(archive);
      damage.apply(archive);
      if (damage.keepStamp) fs::last_write_time(archive, time);

      // This run writes the archive anew: the next one reads it.
      const LaunchResult damaged = app.Run();
      ASSERT_EQ(damaged.exitCode, 0) << context << damaged.err;
      EXPECT_TRUE(damaged.OutHas("swing ready")) << context;
      EXPECT_FALSE(app.UsedArchive()) << context;
      ExpectQuietConsole(damaged, context);
      ASSERT_EQ(app.Run().exitCode, 0) << context;
      EXPECT_TRUE(app.UsedArchive()) << context << ": the damaged archive was never replaced";
    }
  }
}

TEST(StartupCache, TwoLaunchesAtOnceWriteOneArchive) {
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13) GTEST_SKIP();
  CachedApp app(jdk);
  // Both stay alive together for a while, so that each is started while the other runs.
  app.Write(jdk.home, "-Dprobe.linger=1500");
  LaunchResult results[2];
  std::thread other([&] { results[1] = app.app().Run({}); });
  results[0] = app.app().Run({});
  other.join();
  for (const LaunchResult& result : results) {
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.OutHas("swing ready"));
    ExpectQuietConsole(result, "two at once");
  }
  EXPECT_EQ(app.Archives().size(), 1u);
  for (const std::string& name : app.Files())
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  ASSERT_EQ(app.Run().exitCode, 0);
  EXPECT_TRUE(app.UsedArchive());
}

TEST(StartupCache, UnusableFolderMeansALaunchWithout) {
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13) GTEST_SKIP();
  struct Folder {
    const char* what;
    std::function<bool(const std::string&)> make;  // false: cannot be made here
  } folders[] = {
      {"read-only",
       [](const std::string& path) {
         fs::create_directory(path);
         chmod(path.c_str(), 0555);
         return geteuid() != 0;  // the superuser writes anyway
       }},
      {"another user's",
       [](const std::string& path) {
         fs::create_directory(path);
         return chown(path.c_str(), 65534, 65534) == 0;
       }},
      {"writable by everyone",
       [](const std::string& path) {
         fs::create_directory(path);
         return chmod(path.c_str(), 0777) == 0;
       }},
      {"a file in its place",
       [](const std::string& path) {
         std::ofstream(path) << "x";
         return true;
       }},
  };
  for (const Folder& folder : folders) {
    CachedApp app(jdk);
    if (!folder.make(app.cache())) continue;
    for (int run = 0; run < 2; ++run) {
      const LaunchResult result = app.Run();
      EXPECT_EQ(result.exitCode, 0) << folder.what << result.err;
      EXPECT_TRUE(result.OutHas("swing ready")) << folder.what;
      EXPECT_FALSE(app.UsedArchive()) << folder.what;
      ExpectQuietConsole(result, folder.what);
    }
    if (fs::is_directory(app.cache())) {
      EXPECT_TRUE(app.Files().empty()) << folder.what;
    }
  }
}

TEST(StartupCache, AWriteTheRuntimeCannotMakeIsNotTriedAgain) {
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13 || jdk.feature >= 19) GTEST_SKIP();
  CachedApp app(jdk);
  ASSERT_EQ(app.Run().exitCode, 0);
  ASSERT_EQ(app.Archives().size(), 1u);
  const std::string archive = *app.Archives().begin();
  const std::string base = archive.substr(0, archive.size() - 4);
  fs::remove(archive);
  fs::remove(base + ".seal");
  // A folder where the runtime writes: its write fails, as on a full disk.
  fs::create_directories(archive + ".tmp/in-the-way");
  // The runtime's own failure at exit; a second one (a run cut off by the user looks like the
  // first) gives the archive up.
  app.Run();
  app.Run();
  for (int run = 0; run < 2; ++run) {
    const LaunchResult result = app.Run();
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_TRUE(result.OutHas("swing ready"));
    EXPECT_EQ(result.out.find("Error occurred"), std::string::npos) << result.out;
  }
  EXPECT_TRUE(fs::exists(base + ".failed"));
}

TEST(StartupCache, VendorSharingOptionWins) {
  const InstalledJdk& jdk = OldestJdk();
  if (jdk.feature < 13) GTEST_SKIP();
  for (const char* option : {"-Xshare:off", "-XX:SharedArchiveFile=/nonexistent/vendor.jsa"}) {
    CachedApp app(jdk);
    app.Write(jdk.home, option);
    for (int run = 0; run < 2; ++run) {
      const LaunchResult result = app.Run();
      EXPECT_EQ(result.exitCode, 0) << option << result.err;
      EXPECT_FALSE(app.UsedArchive()) << option;
    }
    EXPECT_TRUE(app.Archives().empty()) << option;
  }
}

}  // namespace
