// Pieces of the POSIX side that its entry point and its tests reach directly.
#pragma once

#include <string>
#include <vector>

namespace platform {
namespace posix {

// The entry point hands over the arguments the shell gave, since POSIX keeps no command line.
void SetProcessArguments(int argc, char** argv);

// Looks up `key` in `section` of an INI text the way the Windows reader does: names match
// case-insensitively, blanks around keys and values are trimmed, one pair of matching surrounding
// quotes is removed, lines starting with ";" are comments, the first matching key wins (across
// repeated sections of the same name; a line without "=" is a key with an empty value), and CR,
// LF and CRLF all end lines.
bool FindIniValue(const std::string& text, const char* section, const char* key,
                  std::string& value);

// The JAVA_VERSION value of a runtime's `release` file, without its quotes; empty when absent.
std::string ReadReleaseVersion(const std::string& text);

// The folders searched for installed runtimes. Tests point them at fixture folders.
std::vector<std::string> RuntimeRoots();
void SetRuntimeRoots(const std::vector<std::string>& roots);

}  // namespace posix
}  // namespace platform
