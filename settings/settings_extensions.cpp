// The rules of class path wildcards, the joined module options and sun.java.command.
#include "settings/settings_extensions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/text.h"

namespace {

// The module options the java command takes as two words, and the one-word name the VM knows.
struct ModuleOption {
  const char* written;
  const char* joined;
};
const ModuleOption kModuleOptions[] = {
    {"--module-path", "--module-path="},
    {"-p", "--module-path="},
    {"--upgrade-module-path", "--upgrade-module-path="},
    {"--add-modules", "--add-modules="},
    {"--limit-modules", "--limit-modules="},
    {"--add-opens", "--add-opens="},
    {"--add-exports", "--add-exports="},
    {"--add-reads", "--add-reads="},
    {"--patch-module", "--patch-module="},
    {"--enable-native-access", "--enable-native-access="},
};

const char kSunJavaCommandPrefix[] = "-Dsun.java.command=";

// Whether the name ends in ".jar" or ".JAR" (a name that is only ".jar" counts, as it does for
// the java command).
bool IsJarName(const CString& name) {
  const int length = name.GetLength();
  if (length < 4) return false;
  const char* suffix = name.GetString() + length - 4;
  return std::strcmp(suffix, ".jar") == 0 || std::strcmp(suffix, ".JAR") == 0;
}

// Whether the entry's last part is exactly "*". The character before the star is found by
// stepping from the start: in a double-byte code page the byte before it may be the second half
// of a character that only looks like a backslash. A "*" is never such a half.
bool IsWildcardEntry(const CString& entry, char pathSeparator) {
  const int length = entry.GetLength();
  if (length == 0 || entry[length - 1] != '*') return false;
  if (length == 1) return true;
  const char* begin = entry.GetString();
  const char* star = begin + length - 1;
  const char* previous = begin;
  for (const char* next = text::NextChar(previous); next < star; next = text::NextChar(next)) {
    previous = next;
  }
  if (text::NextChar(previous) != star) return false;
  return *previous == '/' || *previous == pathSeparator;
}

// Appends the expansion of one wildcard entry, each jar after a list separator but the first one
// of the whole class path.
void AppendJars(const CString& entry, char listSeparator, ListFolderFunction listFolder,
                CString& result, bool& first) {
  const CString folder = entry.Left(entry.GetLength() - 1);
  CStringArray names;
  if (!listFolder(folder.GetString(), names)) return;
  std::vector<const CString*> jars;
  for (int i = 0; i < names.GetSize(); ++i) {
    if (IsJarName(names[i])) jars.push_back(&names[i]);
  }
  // Byte order, so that the class path does not depend on the file system's listing order.
  std::sort(jars.begin(), jars.end(), [](const CString* a, const CString* b) {
    return std::strcmp(a->GetString(), b->GetString()) < 0;
  });
  for (const CString* jar : jars) {
    if (!first) result += listSeparator;
    first = false;
    result += folder;
    result += *jar;
  }
}

}  // namespace

CString ExpandClassPathWildcards(const CString& classPath, char listSeparator, char pathSeparator,
                                 ListFolderFunction listFolder) {
  if (classPath.FindChar('*') < 0) return classPath;
  CStringArray entries;
  SplitString(entries, classPath, CString(&listSeparator, 1));
  CString result;
  bool first = true;
  for (int i = 0; i < entries.GetSize(); ++i) {
    if (IsWildcardEntry(entries[i], pathSeparator)) {
      AppendJars(entries[i], listSeparator, listFolder, result, first);
      continue;
    }
    if (!first) result += listSeparator;
    first = false;
    result += entries[i];
  }
  return result;
}

void RewriteModuleOptions(CStringArray& options) {
  for (int i = 0; i + 1 < options.GetSize(); ++i) {
    // Every name is "-p" or starts with "--": the usual "-X..." and "-D..." options stop here.
    const char* text = options[i].GetString();
    if (text[0] != '-' || (text[1] != '-' && text[1] != 'p')) continue;
    for (const ModuleOption& option : kModuleOptions) {
      if (std::strcmp(options[i].GetString(), option.written) != 0) continue;
      options[i] = CString(option.joined) + options[i + 1];
      options.RemoveAt(i + 1);
      break;
    }
  }
}

CString SunJavaCommandOption(const CString& mainClass, const CStringArray& arguments) {
  CString option = CString(kSunJavaCommandPrefix) + mainClass;
  for (int i = 0; i < arguments.GetSize(); ++i) {
    option += ' ';
    option += arguments[i];
  }
  return option;
}

bool SetsSunJavaCommand(const CStringArray& options) {
  const size_t length = sizeof kSunJavaCommandPrefix - 1;
  for (int i = 0; i < options.GetSize(); ++i) {
    if (std::strncmp(options[i].GetString(), kSunJavaCommandPrefix, length) == 0) return true;
  }
  return false;
}
