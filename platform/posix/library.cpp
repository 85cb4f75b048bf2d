// Loading the JVM library on POSIX systems, with the loader's own reason when it fails.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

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
