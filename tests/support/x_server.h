// Test processes of our own: a program spawned with its own environment and output files, and an
// X server that picks a free display itself.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts a program (searched on the test's PATH) with its own environment and output files. The
// child ends with the test process, so that a test stopped half-way leaves no X server or waiting
// Java main behind.
inline pid_t Spawn(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& outPath,
                   const std::string& errPath, const std::string& workingFolder = "") {
  std::vector<char*> args;
  for (const std::string& item : argv) args.push_back(const_cast<char*>(item.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& item : environment) env.push_back(const_cast<char*>(item.c_str()));
  env.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here on.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) _exit(127);
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  execvpe(args[0], args.data(), env.data());
  _exit(127);
}

// An X server of the test's own, started with -displayfd so that it names a free display itself.
class XServer {
 public:
  XServer() = default;
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  ~XServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  const std::string& Name() const { return name_; }

 protected:
  // `argv` is the server and its options; the display descriptor is added after its name.
  bool Launch(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(ends[1])});
    pid_ = Spawn(argv, environment, "/dev/null", "/dev/null");
    close(ends[1]);
    std::string number;
    pollfd descriptor = {ends[0], POLLIN, 0};
    char c;
    while (pid_ > 0 && poll(&descriptor, 1, 30000) > 0 && read(ends[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    close(ends[0]);
    if (number.empty()) return false;
    name_ = ":" + number;
    return true;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class Xvfb : public XServer {
 public:
  bool Start() { return Launch({"Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {}); }
};
