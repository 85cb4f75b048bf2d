// Pieces of the POSIX side that its entry point and its tests reach directly.
#pragma once

#include <string>
#include <vector>

namespace platform {
namespace posix {

// The entry point hands over the arguments the shell gave, since POSIX keeps no command line.
void SetProcessArguments(int argc, char** argv);
// What the entry point handed over, program name first: a restart starts the same command.
int ProcessArgumentCount();
char** ProcessArguments();

// Looks up `key` in `section` of a settings file's bytes the way GetPrivateProfileStringA does
// (README, "The settings file"): a UTF-16 file with a byte-order mark is read as UTF-8; CR and LF
// end lines; ASCII blanks and Ctrl-Z are trimmed around lines, names and values; a header runs
// from "[" to the line's last "]"; only the first section of a name is searched, and in it the
// first line whose name matches wins (without "=" it is an empty value); names match in any ASCII
// case up to a zero byte; a zero byte ends the value, then one pair of matching quotes goes.
bool FindIniValue(const std::string& text, const char* section, const char* key,
                  std::string& value);

// The folders searched for installed runtimes. Tests point them at fixture folders.
std::vector<std::string> RuntimeRoots();
void SetRuntimeRoots(const std::vector<std::string>& roots);

}  // namespace posix
}  // namespace platform
