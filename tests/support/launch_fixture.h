// Runs the built launcher the way a user would: copied into an install folder of its own, beside
// its settings file, with real JVMs from the system's JVM folders.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

struct LaunchResult {
  int exitCode = -1;  // as the shell sees it: -1 becomes 255
  std::string out;
  std::string err;

  bool OutHas(const std::string& line) const {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
  }
};

// An installed runtime: its home folder and version as its `release` file gives them.
struct InstalledJdk {
  std::string home;
  std::string version;
  int feature = 0;
};

inline std::vector<InstalledJdk> InstalledJdks() {
  std::vector<InstalledJdk> found;
  for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/jvm")) {
    if (entry.is_symlink() || !std::filesystem::exists(entry.path() / "release")) continue;
    if (!std::filesystem::exists(entry.path() / "lib/server/libjvm.so")) continue;
    std::ifstream release(entry.path() / "release");
    std::string line;
    while (std::getline(release, line)) {
      if (line.rfind("JAVA_VERSION=\"", 0) == 0) {
        const std::string version = line.substr(14, line.size() - 15);
        found.push_back({entry.path().string(), version, std::stoi(version)});
      }
    }
  }
  std::sort(found.begin(), found.end(),
            [](const InstalledJdk& a, const InstalledJdk& b) { return a.feature < b.feature; });
  return found;
}

// The oldest installed JDK (OpenJDK 17 here), for cases that name a runtime explicitly; the
// tests cannot go on without one.
inline const InstalledJdk& OldestJdk() {
  static const std::vector<InstalledJdk> jdks = InstalledJdks();
  if (jdks.empty()) {
    ADD_FAILURE() << "no JDK under /usr/lib/jvm";
    std::abort();
  }
  return jdks.front();
}

class InstallFolder {
 public:
  // The launcher is copied, not linked: it finds its settings through its own real path.
  explicit InstallFolder(const std::string& name = "app") : exe_(folder_ / name) {
    std::filesystem::create_directories(std::filesystem::path(exe_).parent_path());
    std::filesystem::copy_file(JLAUNCH_EXE, exe_);
    std::filesystem::permissions(exe_, std::filesystem::perms::owner_all);
  }

  const TempFolder& folder() const { return folder_; }
  const std::string& exe() const { return exe_; }
  std::string settingsPath() const { return exe_ + ".ini"; }

  void WriteSettings(const std::string& text) const { std::ofstream(settingsPath()) << text; }

  // Settings for the Java probe with the given extra lines in [Java Runtime Environment].
  void WriteProbeSettings(const std::string& jreLines,
                          const std::string& mainClass = "fixture.app.Probe") const {
    WriteSettings("[Class Path]\nClass Path=" + std::string(JLAUNCH_TEST_CLASSES) +
                  "\n[Java Runtime Environment]\nMain Class=" + mainClass + "\n" + jreLines);
  }

  LaunchResult Run(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env = {}) const {
    return RunProgram(exe_, args, env);
  }

  static LaunchResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::map<std::string, std::string>& extraEnv = {}) {
    TempFolder outputs;
    const std::string outPath = outputs / "out";
    const std::string errPath = outputs / "err";
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argp;
    for (std::string& a : argv) argp.push_back(a.data());
    argp.push_back(nullptr);

    // No display, so an error report never waits for a dialog; a UTF-8 locale unless a test
    // asks for another.
    std::map<std::string, std::string> env = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
    for (char** e = environ; *e; ++e) {
      const std::string item(*e);
      const std::string key = item.substr(0, item.find('='));
      if (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "LANG" || key == "LC_ALL")
        continue;
      env.emplace(key, item.substr(key.size() + 1));
    }
    for (const auto& [key, value] : extraEnv) env[key] = value;
    std::vector<std::string> envItems;
    for (const auto& [key, value] : env) envItems.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envItems) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT, 0600);
    pid_t child = 0;
    LaunchResult result;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argp.data(), envp.data()) == 0) {
      int status = 0;
      waitpid(child, &status, 0);
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
  }

 private:
  static std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  TempFolder folder_;
  std::string exe_;
};

// The probe prints each argument as the hex of its UTF-8 bytes.
inline std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}
