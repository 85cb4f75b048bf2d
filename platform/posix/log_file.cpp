// The launch log's needs on POSIX systems: appending to a file whose folders may not exist yet,
// the local time, and the environment variable that names a log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

// Creates every missing folder above the file `path` names; the last one's failure shows when the
// file is opened.
void CreateParentFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
    const std::string folder = path.substr(0, at);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return;
  }
}

}  // namespace

bool AppendToFile(const char* path, const char* bytes, int length) {
  int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (file < 0 && errno == ENOENT) {
    CreateParentFolders(path);
    file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  if (file < 0) return false;
  bool written = true;
  while (length > 0) {
    const ssize_t done = write(file, bytes, static_cast<size_t>(length));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      written = false;
      break;
    }
    bytes += done;
    length -= static_cast<int>(done);
  }
  return close(file) == 0 && written;
}

CString LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  char text[40];
  if (!localtime_r(&now, &local) ||
      !std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local)) {
    return CString();
  }
  return text;
}

bool GetEnvironmentText(const char* name, CString& value) {
  const char* text = std::getenv(name);
  if (!text) return false;
  value = text;
  return true;
}

}  // namespace platform
