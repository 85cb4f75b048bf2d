// The argument lists: the command line and the VM parameters split by one tokenizing rule.
#include "launcher/arguments.h"

#include "launcher/java_launcher.h"
#include "platform/platform.h"
#include "base/text.h"

namespace {

// Steps from `p` (inside `text`) to the first occurrence of byte `c`, character by character;
// returns the end of the text when there is none.
const char* FindByte(const char* p, const char* end, char c) {
  while (p < end && *p != c) p = text::NextChar(p);
  return p;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

}  // namespace

void TokenizeArguments(const CString& text, CStringArray& pieces) {
  const char* begin = text.GetString();
  const char* end = begin + text.GetLength();
  const char* p = begin;
  if (p == end) return;
  for (;;) {
    if (*p == '"') {
      const char* close = FindByte(text::NextChar(p), end, '"');
      if (close == end) {
        pieces.Add(CString(p + 1, static_cast<int>(end - (p + 1))));
        return;
      }
      pieces.Add(CString(p + 1, static_cast<int>(close - (p + 1))));
      p = close + 1;
      if (p == end) return;
    } else {
      const char* blank = FindByte(p, end, ' ');
      pieces.Add(CString(p, static_cast<int>(blank - p)));
      if (blank == end) return;
      p = blank;
    }
    p = SkipBlanks(p, end);
    if (p == end) return;
  }
}

void SplitCommandLine(const CString& commandLine, CStringArray& arguments) {
  const char* begin = commandLine.GetString();
  const char* end = begin + commandLine.GetLength();
  while (begin < end && text::IsSpaceByte(begin)) begin = text::NextChar(begin);
  // The end is trimmed by finding the last non-space character while stepping forward, so that
  // a trail byte is never tested on its own.
  const char* last = begin;
  for (const char* p = begin; p < end; p = text::NextChar(p)) {
    if (!text::IsSpaceByte(p)) last = text::NextChar(p);
  }
  const int firstNew = arguments.GetSize();
  TokenizeArguments(CString(begin, static_cast<int>(last - begin)), arguments);
  if (arguments.GetSize() > firstNew) arguments.RemoveAt(firstNew);
}

void ReadProcessArguments(CStringArray& arguments) {
  CString wholeLine;
  CStringArray split;
  if (platform::ReadCommandLine(wholeLine, split)) {
    SplitCommandLine(wholeLine, arguments);
  } else {
    for (int i = 0; i < split.GetSize(); ++i) arguments.Add(split[i]);
  }
}

void CJavaLauncher::ParseCommandLine() { ReadProcessArguments(arguments); }

bool CJavaLauncher::IsSplashSuppressed() const {
  return arguments.Find("-nosplash") >= 0 || arguments.Find("/nosplash") >= 0;
}
