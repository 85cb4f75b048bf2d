// jlaunch-check: the portable report and the few system-specific answers it needs, which
// platform/posix/check.cpp and platform/win32/check.cpp each define.
#pragma once

#include <string>
#include <vector>

#include "binary/binary_headers.h"

namespace check {

// Runs the tool on its words (its command line without the program name); returns the exit code.
int RunCheck(const std::vector<std::string>& words);
// Runs the tool on this process's command line, split as the launcher splits its own (on Windows
// by the launcher's rule, not the C runtime's), so that ARGUMENTS are what the launcher would get.
int RunCheck();

// The launcher's path as the launcher itself would learn it from the system (absolute; on Linux
// with links resolved). False when it names no file.
bool FullLauncherPath(const std::string& given, std::string& full);

// What the system's loader would say when loading `library` into the launcher's process, judged
// from the headers alone: false when nothing speaks against the load, else the error number and
// the loader's reason (empty where the system gives none) that the launcher would show.
// `missingImports` is filled on systems whose loader names the missing DLL by number only.
bool PredictLoadFailure(const std::string& library, const BinaryHeaders& launcher,
                        const BinaryHeaders& headers, std::vector<std::string>& missingImports,
                        long& error, std::string& reason);

}  // namespace check
