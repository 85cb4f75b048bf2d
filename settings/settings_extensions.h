// The rules that turn settings as vendors write them into what the VM takes: class path
// wildcards, the java command's two-word module options, sun.java.command.
#pragma once

#include "base/cstring.h"
#include "base/string_array.h"

// Lists the names of a folder's entries ("." and ".." left out) in any order; `folder` is a path
// ending in a separator, or empty for the current folder. False when the folder cannot be read.
using ListFolderFunction = bool (*)(const char* folder, CStringArray& names);

// The class path with its wildcard entries expanded as the java command does: an entry whose last
// part (after `pathSeparator` or "/") is exactly "*" stands for every entry of that folder whose
// name ends in ".jar" or ".JAR", in byte order of their names, each written as the entry's folder
// part followed by the name; "*" alone is the current folder, and a folder with no such entry
// (or none at all) contributes nothing. Other entries, "lib/*.jar" among them, stay as written.
// Entries are separated by `listSeparator`. The folder is listed only for a wildcard entry.
CString ExpandClassPathWildcards(const CString& classPath, char listSeparator, char pathSeparator,
                                 ListFolderFunction listFolder);

// The java command's module options that take their value as the next word, rewritten into the
// one-word "--option=value" form that the VM accepts ("-p" is "--module-path"). An option that is
// the last word stays as written; nothing else is changed.
void RewriteModuleOptions(CStringArray& options);

// The "-Dsun.java.command=" option the java command gives: the main class as the settings write
// it, then each argument after a blank. Null-free text; the arguments are not quoted.
CString SunJavaCommandOption(const CString& mainClass, const CStringArray& arguments);

// Whether the options already set sun.java.command, in which case theirs is kept.
bool SetsSunJavaCommand(const CStringArray& options);
