// The executable's path, the settings file, existence tests and library loading on POSIX systems.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace platform {

bool GetExecutablePath(CString& path, long& error) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) {
      error = errno;
      return false;
    }
    // A result that fills the buffer may have been cut: read it again into a larger one.
    if (static_cast<size_t>(length) < buffer.size()) {
      path = CString(buffer.data(), static_cast<int>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

bool ReadWholeFile(const char* path, std::string& text) {
  // Plain reads: the file is read again for every value, and setting up a stream costs more than
  // reading a small settings file.
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  text.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(file);
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool NamesMatch(const std::string& a, const char* b) {
  return a.size() == std::strlen(b) && strncasecmp(a.c_str(), b, a.size()) == 0;
}

}  // namespace

bool posix::FindIniValue(const std::string& text, const char* section, const char* key,
                         std::string& value) {
  size_t pos = 0;
  // A UTF-8 byte-order mark is not part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  bool inSection = false;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;

    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      const std::string name = Trim(line.substr(1, close == std::string::npos ? close : close - 1));
      inSection = NamesMatch(name, section);
      continue;
    }
    if (!inSection) continue;
    // A line without "=" is a key without a value, as the Windows reader has it: it still counts
    // as the first match of its name.
    const size_t equals = line.find('=');
    if (!NamesMatch(Trim(line.substr(0, equals)), key)) continue;
    value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
      value = value.substr(1, value.size() - 2);
    }
    // The value is C text from here on: a zero byte ends it.
    value.resize(std::strlen(value.c_str()));
    return true;
  }
  return false;
}

unsigned long ReadProfileString(const char* file, const char* section, const char* key,
                                char* buffer, unsigned long size) {
  if (size == 0) return 0;
  std::string text;
  std::string value;
  if (!ReadWholeFile(file, text) || !posix::FindIniValue(text, section, key, value)) value.clear();
  const unsigned long copied = value.size() < size ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), copied);
  buffer[copied] = '\0';
  return copied;
}

bool FileExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

namespace {

// The dynamic loader does not always leave errno set: find the number by looking at the file the
// way the loader does. A file that opens and reads but is no loadable library is ENOEXEC.
long LoadErrorNumber(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return errno;
  char magic[4];
  const ssize_t got = read(file, magic, sizeof magic);
  const long error = got < 0 ? errno : ENOEXEC;
  close(file);
  return error;
}

}  // namespace

namespace {

// glibc maps a library's segments as its program headers describe them and dies of SIGBUS when a
// segment reaches past the end of a cut file; such a file is refused here first. Anything this
// check cannot read is left to the loader, which reports it.
bool IsCutLibrary(const char* path) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  bool cut = false;
  struct stat info;
  ElfW(Ehdr) header;
  if (fstat(file, &info) == 0 && pread(file, &header, sizeof header, 0) == sizeof header &&
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
      header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
      header.e_phentsize == sizeof(ElfW(Phdr))) {
    const off_t size = info.st_size;
    for (unsigned i = 0; i < header.e_phnum && !cut; ++i) {
      ElfW(Phdr) segment;
      const off_t at = static_cast<off_t>(header.e_phoff) + static_cast<off_t>(i) * sizeof segment;
      if (pread(file, &segment, sizeof segment, at) != sizeof segment) break;
      cut = segment.p_type == PT_LOAD &&
            (segment.p_offset > static_cast<uint64_t>(size) ||
             segment.p_filesz > static_cast<uint64_t>(size) - segment.p_offset);
    }
  }
  close(file);
  return cut;
}

}  // namespace

LibraryHandle OpenLibrary(const char* path, long& error, CString& reason) {
  if (IsCutLibrary(path)) {
    error = ENOEXEC;
    reason = CString(path) + ": file too short";
    return nullptr;
  }
  errno = 0;
  // Bound lazily: binding every function of the JVM library and the libraries it brings (Debian's
  // brings libstdc++.so) at once costs over a million instructions, 2 % of a launch. A library
  // that is missing, cut, built for another machine or needing a newer version of a library than
  // the system has still fails here, with the loader's reason.
  void* library = dlopen(path, RTLD_LAZY);
  if (!library) {
    error = errno;
    const char* loaderReason = dlerror();
    reason = loaderReason ? loaderReason : "";
    if (error == 0) error = LoadErrorNumber(path);
  }
  return library;
}

void* FindLibrarySymbol(LibraryHandle library, const char* name, long& error) {
  dlerror();
  void* symbol = dlsym(library, name);
  // The loader gives no number for a missing symbol: say "no such entry".
  if (!symbol) error = ENOENT;
  return symbol;
}

}  // namespace platform
