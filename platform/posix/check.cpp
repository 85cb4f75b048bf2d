// jlaunch-check on POSIX systems: the entry point, the launcher's path as /proc/self/exe would
// give it, and what the dynamic loader says about a library it cannot take.
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/posix/internal.h"
#include "tools/check.h"

namespace check {

bool FullLauncherPath(const std::string& given, std::string& full) {
  char resolved[PATH_MAX];
  struct stat info;
  if (!realpath(given.c_str(), resolved) || stat(resolved, &info) != 0 || S_ISDIR(info.st_mode)) {
    return false;
  }
  full = resolved;
  return true;
}

bool PredictLoadFailure(const std::string& library, const BinaryHeaders& launcher,
                        const BinaryHeaders& headers, std::vector<std::string>& /*missingImports*/,
                        long& error, std::string& reason) {
  // The texts are glibc's, for the checks it makes before mapping anything.
  error = ENOEXEC;
  struct stat info;
  if (stat(library.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = EISDIR;
    reason = library + ": cannot read file data: Is a directory";
    return true;
  }
  if (headers.format == BinaryHeaders::Format::kUnreadable) return false;
  const uint64_t headerSize = launcher.bits == 32 ? 52 : 64;
  if (headers.size < headerSize) {
    reason = library + ": file too short";
    return true;
  }
  if (headers.format != BinaryHeaders::Format::kElf) {
    reason = library + ": invalid ELF header";
    return true;
  }
  if (launcher.format != BinaryHeaders::Format::kElf) return false;
  if (headers.bits != launcher.bits) {
    reason = library + ": wrong ELF class: ELFCLASS" + (launcher.bits == 64 ? "32" : "64");
    return true;
  }
  if (headers.machine != launcher.machine) {
    // The loader passes over a file for another machine as if it were not there.
    reason = library + ": cannot open shared object file: No such file or directory";
    return true;
  }
  return false;
}

}  // namespace check

int main(int argc, char** argv) {
  platform::posix::SetProcessArguments(argc, argv);
  return check::RunCheck();
}
