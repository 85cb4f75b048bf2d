// Error reports on POSIX systems: always on standard error, and in a dialog when a graphical
// display and a dialog program are there. The dialog program is started with an argument vector,
// never through a shell, so the text is shown literally whatever it holds.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/window_events.h"

extern char** environ;

namespace platform {

namespace {

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

// Starts `argv` (searched on PATH) with `input` on its standard input and waits for it. False when
// the program could not be started.
bool RunDialog(const std::vector<std::string>& argv, const std::string& input) {
  std::vector<char*> pointers;
  for (const std::string& item : argv) pointers.push_back(const_cast<char*>(item.c_str()));
  pointers.push_back(nullptr);

  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  pid_t child = 0;
  const int spawned =
      posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (spawned == 0 && !input.empty()) {
    ssize_t written = write(pipeEnds[1], input.data(), input.size());
    static_cast<void>(written);  // a dialog that ignores its input is no failure of ours
  }
  close(pipeEnds[1]);
  if (spawned != 0) return false;
  // No message loop runs while the dialog is up, so the wait itself keeps the splash painted.
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return true;
    posix::DispatchPendingWindowEvents();
    usleep(20000);
  }
  // 127 is what a spawn that found nothing to execute leaves behind.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

ErrorOutput g_errorOutput = ErrorOutput::kErrorBox;

}  // namespace

void SetErrorOutput(ErrorOutput output) { g_errorOutput = output; }

bool ErrorBoxesShown() { return g_errorOutput == ErrorOutput::kErrorBox && HasDisplay(); }

void WriteStandardError(const CString& text) {
  std::string line(text.GetString(), static_cast<size_t>(text.GetLength()));
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void ShowErrorBox(WindowHandle owner, const CString& text) {
  std::string message(text.GetString(), static_cast<size_t>(text.GetLength()));
  WriteStandardError(text);
  if (g_errorOutput == ErrorOutput::kStandardError || !HasDisplay()) return;

  // Either dialog program is made transient for the splash window (its X window id), so that it
  // stays above it, as a Windows message box stays above its owner.
  const std::string ownerId = owner ? std::to_string(reinterpret_cast<uintptr_t>(owner)) : "";
  std::vector<std::string> zenity = {"zenity", "--error", "--no-markup", "--text=" + message};
  if (owner) zenity.push_back("--attach=" + ownerId);
  if (RunDialog(zenity, std::string())) return;
  std::vector<std::string> kdialog = {"kdialog"};
  if (owner) kdialog.insert(kdialog.end(), {"--attach", ownerId});
  kdialog.insert(kdialog.end(), {"--error", message});
  if (RunDialog(kdialog, std::string())) return;
  // xmessage cannot be made transient for a window: the splash makes way rather than cover it.
  // Every message ends the launch, so the splash does not come back.
  posix::WithdrawWindow(owner);
  RunDialog({"xmessage", "-center", "-buttons", "OK", "-default", "OK", "-file", "-"}, message);
}

}  // namespace platform
