// The start-up cache's file operations on POSIX systems: stamps, the private folder, the lock,
// moves, removals and small writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

namespace {

const long long kNanosecondsPerSecond = 1000000000LL;

long long NanosecondsOf(const struct timespec& time) {
  return static_cast<long long>(time.tv_sec) * kNanosecondsPerSecond + time.tv_nsec;
}

bool IsOwnUnsharedFolder(const char* path) {
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // Another user could put an archive of their choosing there, and the VM would run its code.
  return info.st_uid == geteuid() && (info.st_mode & S_IWOTH) == 0;
}

}  // namespace

bool ReadFileStamp(const char* path, FileStamp& stamp) {
  struct stat info;
  if (stat(path, &info) != 0) return false;
  stamp.size = static_cast<long long>(info.st_size);
  stamp.time = NanosecondsOf(info.st_mtim);
  stamp.isFolder = S_ISDIR(info.st_mode);
  return true;
}

long long CurrentFileTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return NanosecondsOf(now);
}

bool ReadFileStart(const char* path, size_t count, std::string& bytes) {
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  bytes.assign(count, '\0');
  size_t have = 0;
  while (have < count) {
    const ssize_t got = read(file, &bytes[have], count - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  close(file);
  bytes.resize(have);
  return true;
}

bool PrepareOwnFolder(const char* path) {
  if (IsOwnUnsharedFolder(path)) return true;
  // Each missing parent in turn, from the top.
  CString partial;
  const CString whole(path);
  for (int i = 0; i <= whole.GetLength(); ++i) {
    if (i == whole.GetLength() || (whole[i] == '/' && i > 0)) {
      partial = whole.Left(i);
      if (mkdir(partial.GetString(), 0700) != 0 && errno != EEXIST) return false;
    }
  }
  return IsOwnUnsharedFolder(path);
}

bool HoldFileLock(const char* path) {
  const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) return false;
  if (flock(file, LOCK_EX | LOCK_NB) != 0) {
    close(file);
    return false;
  }
  // Never closed: the lock ends with the process, however it ends.
  return true;
}

bool MoveFileOver(const char* from, const char* to) { return rename(from, to) == 0; }

bool RemoveFile(const char* path) { return unlink(path) == 0 || errno == ENOENT; }

bool WriteFileBytes(const char* path, const std::string& bytes) {
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(file, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  const bool closed = close(file) == 0;
  return closed && done == bytes.size();
}

bool TouchFile(const char* path) { return utimensat(AT_FDCWD, path, nullptr, 0) == 0; }

}  // namespace platform
