// What the user and the chosen runtime add to the vendor's VM options: the user's options file,
// the heap as a share of memory, the parameters kept for newer runtimes; the rules as pure
// functions, the stage's helpers in settings/user_options.cpp.
#pragma once

#include <string>

#include "base/cstring.h"
#include "base/string_array.h"

extern const char kUserOptionsFileKey[];
extern const char kMaximumHeapPercentKey[];
// The system property that tells the application where its user's options file is.
extern const char kUserOptionsFileProperty[];

// The user's options file as the launch found it.
enum class UserOptionsState {
  kOff,         // no "User Options File" key
  kMissing,     // the file does not exist: nothing to add
  kUnreadable,  // it exists but cannot be read or converted: ignored
  kRead,        // its options were added
};

struct UserOptions {
  CString path;  // as expanded; empty when off
  UserOptionsState state = UserOptionsState::kOff;
  // Where its options sit in the VM options, so that a creation can leave them out.
  int first = 0;
  int count = 0;
};

// The options of a user's options file: one per line (LF or CRLF), blanks and tabs trimmed at
// both ends and kept inside, empty lines and lines starting with "#" skipped. A UTF-8 byte-order
// mark at the start is not part of the first line. No quote rules: a line is one option.
void ParseUserOptionLines(const CString& text, CStringArray& options);

// `bytes` without a leading UTF-8 byte-order mark.
std::string WithoutByteOrderMark(const std::string& bytes);

// The percent of "Maximum Heap Percent" when it is a whole number 1..90 written in digits only;
// false for anything else (the key is then ignored).
bool ParseHeapPercent(const CString& text, int& percent);

// The largest heap a launcher of `launcherBits` bits gives: 1,024 MB on 32 bits, where a larger
// heap often cannot be reserved in one piece; no limit (0) on 64 bits.
unsigned long long HeapCapMegabytes(int launcherBits);

// "-Xmx<N>m": `percent` of `physicalBytes` in whole megabytes, at most `capMegabytes` when that
// is not 0, and at least 1.
CString HeapShareOption(int percent, unsigned long long physicalBytes,
                        unsigned long long capMegabytes);

// The key of the parameters for runtimes of feature version `feature` and later:
// "Virtual Machine Parameters 9+".
CString VersionedParametersKey(int feature);
