// Splitting of command lines and VM parameters into pieces.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"

// Appends the blank-separated pieces of `text` to `pieces`. Only the blank separates; a double
// quote groups only at the start of a piece; there is no escape character.
void TokenizeArguments(const CString& text, CStringArray& pieces);

// Turns a whole process command line (program name included) into the argument list: trims white
// space at both ends, tokenizes, and drops the first piece (the program name).
void SplitCommandLine(const CString& commandLine, CStringArray& arguments);

// This process's arguments, without the program name, as the launcher takes them: on systems that
// hand over the whole command line, split by SplitCommandLine.
void ReadProcessArguments(CStringArray& arguments);
