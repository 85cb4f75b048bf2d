// The tokens a settings value may use ($APPDIR, the user's folders, ${env:NAME}) and the one
// rule that replaces them; what each token names is asked of a lookup the caller gives.
#pragma once

#include "base/cstring.h"

// The folders a token stands for, in the order of kFolderTokens.
enum class SettingFolder { kAppDir, kUserConfig, kUserData, kUserCache, kUserHome };

// What the tokens of one value name. Asked only for the tokens the value uses, each time it
// uses one.
class TokenLookup {
 public:
  // The folder, with or without a trailing separator; false when it cannot be had.
  virtual bool Folder(SettingFolder folder, CString& path) const = 0;
  // The environment variable `name`; false when it is not set.
  virtual bool Environment(const CString& name, CString& value) const = 0;

 protected:
  ~TokenLookup() = default;
};

// Whether `value` may use a token at all; nothing needs expanding when not.
bool UsesSettingTokens(const CString& value);

// `value` with every token replaced, matched exactly and case-sensitively: "$APPDIR",
// "$USERCONFIG", "$USERDATA", "$USERCACHE", "$USERHOME" by their folder without trailing
// separators ("/" or `pathSeparator`), "${env:NAME}" by the variable and "${env:NAME:-default}"
// by the variable, or by the default (its own tokens expanded) when the variable is unset or
// empty. Any other "$", "{" or "%" text stays as written, "${env:" without its "}" too. False
// when a token's folder cannot be had or a variable without a default is unset: `failedToken`
// then holds the token as written.
bool ExpandSettingTokens(const CString& value, const TokenLookup& lookup, char pathSeparator,
                         CString& result, CString& failedToken);
