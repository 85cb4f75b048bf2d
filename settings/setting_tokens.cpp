// The substitution of settings tokens: the launcher's and the user's folders, environment
// variables.
#include "settings/setting_tokens.h"

#include <cstring>

#include "base/text.h"

namespace {

struct FolderToken {
  const char* text;
  SettingFolder folder;
};
// No token is the start of another one, so the first that matches is the one written.
const FolderToken kFolderTokens[] = {
    {"$APPDIR", SettingFolder::kAppDir},     {"$USERCONFIG", SettingFolder::kUserConfig},
    {"$USERDATA", SettingFolder::kUserData}, {"$USERCACHE", SettingFolder::kUserCache},
    {"$USERHOME", SettingFolder::kUserHome},
};
const char kEnvironmentStart[] = "${env:";
const char kDefaultMark[] = ":-";

bool StartsWith(const char* p, const char* end, const char* prefix) {
  const size_t length = std::strlen(prefix);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// The folder without the separators at its end, so that "$USERHOME/x" never doubles one.
CString WithoutTrailingSeparators(const CString& folder, char pathSeparator) {
  // Stepped from the start: in a double-byte code page the last byte may be the second half of a
  // character that only looks like a backslash.
  const char* begin = folder.GetString();
  const char* end = begin + folder.GetLength();
  const char* keep = begin;
  for (const char* p = begin; p < end; p = text::NextChar(p)) {
    if (*p != '/' && *p != pathSeparator) keep = text::NextChar(p);
  }
  return CString(begin, static_cast<int>(keep - begin));
}

// The "}" that closes an environment token whose name starts at `p`, or null without one.
const char* FindClose(const char* p, const char* end) {
  for (; p < end; p = text::NextChar(p)) {
    if (*p == '}') return p;
  }
  return nullptr;
}

}  // namespace

bool UsesSettingTokens(const CString& value) {
  // A byte search is exact here: "$" is never the second byte of a double-byte character.
  return std::strchr(value.GetString(), '$') != nullptr;
}

bool ExpandSettingTokens(const CString& value, const TokenLookup& lookup, char pathSeparator,
                         CString& result, CString& failedToken) {
  if (!UsesSettingTokens(value)) {
    result = value;
    return true;
  }
  CString out;
  const char* begin = value.GetString();
  const char* end = begin + value.GetLength();
  const char* copied = begin;
  for (const char* p = begin; p < end;) {
    if (*p != '$') {
      p = text::NextChar(p);
      continue;
    }
    const FolderToken* folderToken = nullptr;
    for (const FolderToken& token : kFolderTokens) {
      if (StartsWith(p, end, token.text)) folderToken = &token;
    }
    if (folderToken) {
      CString folder;
      if (!lookup.Folder(folderToken->folder, folder)) {
        failedToken = folderToken->text;
        return false;
      }
      out += CString(copied, static_cast<int>(p - copied));
      out += WithoutTrailingSeparators(folder, pathSeparator);
      p += std::strlen(folderToken->text);
      copied = p;
      continue;
    }
    const char* close = StartsWith(p, end, kEnvironmentStart)
                            ? FindClose(p + sizeof kEnvironmentStart - 1, end)
                            : nullptr;
    if (!close) {
      ++p;
      continue;
    }
    // The name runs to the first ":-", which starts the default, or to the "}".
    const CString inside(p + sizeof kEnvironmentStart - 1,
                         static_cast<int>(close - (p + sizeof kEnvironmentStart - 1)));
    const int mark = inside.Find(kDefaultMark);
    const CString name = mark >= 0 ? inside.Left(mark) : inside;
    CString replacement;
    const bool set = !name.IsEmpty() && lookup.Environment(name, replacement);
    if (mark >= 0 && replacement.IsEmpty()) {
      if (!ExpandSettingTokens(inside.Mid(mark + 2), lookup, pathSeparator, replacement,
                               failedToken)) {
        return false;
      }
    } else if (!set) {
      failedToken = CString(p, static_cast<int>(close + 1 - p));
      return false;
    }
    out += CString(copied, static_cast<int>(p - copied));
    out += replacement;
    p = close + 1;
    copied = p;
  }
  if (copied == begin) {
    result = value;
    return true;
  }
  out += CString(copied, static_cast<int>(end - copied));
  result = out;
  return true;
}
