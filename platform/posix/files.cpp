// The executable's own path, the existence test, folder listing and whole-file reads on POSIX
// systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/platform.h"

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

bool FileExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

bool ListFolderFiles(const char* folder, CStringArray& names) {
  DIR* directory = opendir(*folder ? folder : ".");
  if (!directory) return false;
  while (const dirent* entry = readdir(directory)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    names.Add(name);
  }
  closedir(directory);
  return true;
}

bool ReadFileBytes(const char* path, std::string& bytes) {
  // Plain reads: the settings reader reads the file again for every value, and setting up a
  // stream costs more than reading a small file.
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  bytes.clear();
  char buffer[4096];
  bool complete = true;
  for (;;) {
    const ssize_t got = read(file, buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      complete = false;  // a folder, or a read error
      break;
    }
  }
  close(file);
  return complete;
}

}  // namespace platform
