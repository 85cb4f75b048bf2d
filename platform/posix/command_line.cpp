// The command line on POSIX systems: the arguments the shell split, handed over by the entry point.
#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

namespace {
int g_argc = 0;
char** g_argv = nullptr;
}  // namespace

void posix::SetProcessArguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int posix::ProcessArgumentCount() { return g_argc; }
char** posix::ProcessArguments() { return g_argv; }

bool ReadCommandLine(CString& /*wholeLine*/, CStringArray& arguments) {
  for (int i = 1; i < g_argc; ++i) arguments.Add(g_argv[i]);
  return false;
}

}  // namespace platform
