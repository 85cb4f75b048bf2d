// jlaunch-brand: writes a copy of a jlaunch executable with another icon and version information.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "binary/brand.h"
#include "binary/utf.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/stat.h>
#endif

namespace {

const char* const kUsage =
    "usage: jlaunch-brand IN.exe OUT.exe [--icon FILE.ico] [--version A.B.C.D] [--product TEXT]\n"
    "                     [--company TEXT] [--description TEXT] [--copyright TEXT]\n";

// The text options and the version strings they set.
const struct {
  const char* option;
  const char* name;
} kTextOptions[] = {
    {"--product", "ProductName"},
    {"--company", "CompanyName"},
    {"--description", "FileDescription"},
    {"--copyright", "LegalCopyright"},
};

int Refuse(const std::string& reason) {
  std::fprintf(stderr, "jlaunch-brand: %s\n", reason.c_str());
  return 1;
}

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "jlaunch-brand: %s\n%s", reason.c_str(), kUsage);
  return 2;
}

// File access by UTF-8 name: Windows needs the names as UTF-16 to reach every file.
#ifdef _WIN32
std::wstring Wide(const std::string& path) {
  std::u16string text;
  std::string ignored;
  binary::Utf8ToUtf16(path, text, ignored);
  return std::wstring(text.begin(), text.end());
}
FILE* OpenFile(const std::string& path, const char* mode) {
  return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}
bool ReplaceFile(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
void RemoveFile(const std::string& path) { _wremove(Wide(path).c_str()); }
void KeepMode(const std::string&, const std::string&) {}
#else
FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }
bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}
// The copy keeps the input's permissions (its executable bits, say).
void KeepMode(const std::string& from, const std::string& to) {
  struct stat status;
  if (stat(from.c_str(), &status) == 0) chmod(to.c_str(), status.st_mode & 07777);
}
void RemoveFile(const std::string& path) { std::remove(path.c_str()); }
#endif

bool ReadFile(const std::string& path, binary::Bytes& bytes, std::string& error) {
  FILE* file = OpenFile(path, "rb");
  if (!file) {
    error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  unsigned char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) error = path + ": cannot read";
  return !failed;
}

// Writes beside the target and renames, so that no half-written file ever bears its name.
bool WriteFile(const std::string& path, const binary::Bytes& bytes, const std::string& modeOf,
               std::string& error) {
  const std::string temporary = path + ".brand-tmp";
  FILE* file = OpenFile(temporary, "wb");
  if (!file) {
    error = temporary + ": cannot create: " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  if (ok) KeepMode(modeOf, temporary);
  if (ok && ReplaceFile(temporary, path)) return true;
  RemoveFile(temporary);
  error = path + ": cannot write";
  return false;
}

// The arguments as UTF-8: on Windows from the UTF-16 command line, as main's are in the ANSI
// code page and cannot carry every script.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  std::vector<std::string> result;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    std::wstring arg(wide[i]);
    result.push_back(binary::Utf16ToUtf8(std::u16string(arg.begin(), arg.end())));
  }
  LocalFree(wide);
  return result;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  std::vector<std::string> files;
  std::string iconPath, versionText;
  bool hasVersion = false;
  binary::BrandOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      files.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) return UsageError(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--icon") {
      options.hasIcon = true;
      iconPath = value;
    } else if (arg == "--version") {
      hasVersion = true;
      versionText = value;
    } else {
      const char* name = nullptr;
      for (const auto& text : kTextOptions) {
        if (arg == text.option) name = text.name;
      }
      if (!name) return UsageError("unknown option " + arg);
      options.strings.emplace_back(name, value);
    }
  }
  if (files.size() != 2) return UsageError("give one input and one output file");

  if (hasVersion) {
    if (!binary::ParseVersionNumbers(versionText, options.version)) {
      return Refuse("bad version \"" + versionText +
                    "\": give four numbers from 0 to 65535, as in 1.2.3.4");
    }
    options.hasVersion = true;
  }
  std::string error;
  binary::Bytes input;
  binary::Bytes output;
  try {
    if (!ReadFile(files[0], input, error)) return Refuse(error);
    if (options.hasIcon && !ReadFile(iconPath, options.icon, error)) return Refuse(error);
    output = binary::Brand(input, options);
  } catch (const binary::IconError& e) {
    return Refuse(iconPath + ": " + e.what());
  } catch (const binary::TextError& e) {
    return Refuse(e.what());
  } catch (const binary::Error& e) {
    return Refuse(files[0] + ": " + e.what());
  } catch (const std::bad_alloc&) {
    // The readers keep their copies in proportion to the input; what still runs out of memory
    // is an input too large for this machine, refused like any other.
    return Refuse(files[0] + ": too large to brand (out of memory)");
  }
  if (!WriteFile(files[1], output, files[0], error)) return Refuse(error);
  return 0;
}
