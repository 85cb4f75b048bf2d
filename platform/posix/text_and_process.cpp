// Process services, text handling and the command line on POSIX systems.
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace platform {

const char kPathSeparator = '/';
const SettingsNameRule kSettingsNameRule = SettingsNameRule::kLastDotOfFileName;

namespace {
int g_argc = 0;
char** g_argv = nullptr;
}  // namespace

void posix::SetProcessArguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

// Only what the launcher itself uses before the VM exists: the character set that text is stepped
// through, and the language of the system's messages. The VM sets every category from the
// environment itself while it is created, and that is cheaper when these two are set already.
void SetDefaultThreadLocale() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
}

// There is no COM, no common-controls library and no window module here.
long InitializeCom() { return 0; }
void UninitializeCom() {}
void InitializeCommonControls() {}
long InitializeWindowModule() { return 0; }
void TerminateWindowModule() {}

const char* NextChar(const char* p) {
  // A zero byte inside counted text is one character like any other, so that a scan up to the
  // text's end always moves on.
  if (*p == '\0') return p + 1;
  // Every character set a POSIX locale can use keeps the ASCII bytes as characters of their own,
  // so only the other bytes need asking the locale (paths are scanned a byte at a time).
  if (static_cast<unsigned char>(*p) < 0x80) return p + 1;
  std::mbstate_t state{};
  const size_t length = std::mbrlen(p, MB_CUR_MAX, &state);
  // Invalid or incomplete sequences are stepped over one byte at a time.
  if (length == 0 || length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
    return p + 1;
  }
  return p + length;
}

bool IsSpaceByte(const char* p) {
  const unsigned char c = static_cast<unsigned char>(*p);
  // Bytes of multi-byte characters are never space on their own.
  return c < 0x80 && std::strchr(" \t\n\v\f\r", c) != nullptr && c != 0;
}

bool TextEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool ReadCommandLine(CString& /*wholeLine*/, CStringArray& arguments) {
  for (int i = 1; i < g_argc; ++i) arguments.Add(g_argv[i]);
  return false;
}

}  // namespace platform
