// Installed runtimes on POSIX systems: every folder under the system's JVM folders that holds a
// `release` file, named by that file's JAVA_VERSION.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/release_file.h"
#include "platform/platform.h"
#include "platform/posix/internal.h"

namespace platform {

namespace {

const char* const kSystemRoots[] = {"/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java"};

// Other folders in their place, for tests. At namespace scope and empty until set, so that a
// launch builds nothing for it at start-up (a function's own static would also need a guard from
// the C++ runtime, which the launcher is built without).
bool rootsReplaced = false;
std::vector<std::string> replacedRoots;

struct Installed {
  std::string home;
  std::string version;
  std::string real;  // the folder's own path, links resolved
  size_t root;       // index of the JVM folder it was listed in
  bool isLink;
};

// Keeps one entry of each real folder: the one in the first JVM folder that reaches it, there
// the folder itself if it is listed, else its first link by name. `found` is in listing order (by
// JVM folder, then by name), and so are pointers into it. By sorting rather than with a set: the
// same n log n, without a tree from the compiled part of the C++ library.
void DropRepeatedFolders(std::vector<Installed>& found) {
  std::vector<const Installed*> byFolder;
  byFolder.reserve(found.size());
  for (const Installed& runtime : found) byFolder.push_back(&runtime);
  std::sort(byFolder.begin(), byFolder.end(), [](const Installed* a, const Installed* b) {
    const int order = a->real.compare(b->real);
    if (order != 0) return order < 0;
    if (a->root != b->root) return a->root < b->root;
    if (a->isLink != b->isLink) return b->isLink;
    return a < b;
  });
  std::vector<bool> repeated(found.size(), false);
  for (size_t i = 1; i < byFolder.size(); ++i) {
    if (byFolder[i]->real == byFolder[i - 1]->real) {
      repeated[static_cast<size_t>(byFolder[i] - found.data())] = true;
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < found.size(); ++i) {
    if (!repeated[i]) {
      if (kept != i) found[kept] = std::move(found[i]);
      ++kept;
    }
  }
  found.resize(kept);
}

}  // namespace

std::vector<std::string> posix::RuntimeRoots() {
  if (rootsReplaced) return replacedRoots;
  return std::vector<std::string>(std::begin(kSystemRoots), std::end(kSystemRoots));
}

void posix::SetRuntimeRoots(const std::vector<std::string>& roots) {
  replacedRoots = roots;
  rootsReplaced = true;
}

// The listing is read whole when the object is made: the homes come with it.
struct RegisteredRuntimeList::State {
  CStringArray homes;
};

int RegisteredRuntimeList::SourceCount() { return 1; }

RegisteredRuntimeList::RegisteredRuntimeList(int /*source*/) : state_(new State) {
  const std::vector<std::string> roots = posix::RuntimeRoots();
  std::vector<Installed> found;
  for (size_t rootIndex = 0; rootIndex < roots.size(); ++rootIndex) {
    const std::string& root = roots[rootIndex];
    DIR* directory = opendir(root.c_str());
    if (!directory) continue;
    // Everything below is looked up relative to the open root: a crowded JVM folder costs one
    // short lookup per name instead of a walk of the whole path for every probe.
    const int rootFd = dirfd(directory);
    struct Listed {
      std::string name;
      bool isLink;
    };
    std::vector<Listed> entries;
    while (dirent* entry = readdir(directory)) {
      if (entry->d_name[0] == '.') continue;
      bool isLink = entry->d_type == DT_LNK;
      if (entry->d_type == DT_UNKNOWN) {
        struct stat info;
        isLink = fstatat(rootFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                 S_ISLNK(info.st_mode);
      }
      entries.push_back({entry->d_name, isLink});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Listed& a, const Listed& b) { return a.name < b.name; });
    // Only links need resolving one by one; any other entry's real path is the root's plus its
    // name.
    char realRoot[PATH_MAX];
    const bool rootResolved = realpath(root.c_str(), realRoot) != nullptr;
    const std::string realPrefix =
        rootResolved ? (std::strcmp(realRoot, "/") == 0 ? "/" : std::string(realRoot) + "/") : "";
    for (const Listed& entry : entries) {
      const std::string home = root + "/" + entry.name;
      const int release = openat(rootFd, (entry.name + "/release").c_str(), O_RDONLY | O_CLOEXEC);
      if (release < 0) continue;
      std::string real;
      if (!entry.isLink && rootResolved) {
        real = realPrefix + entry.name;
      } else {
        char resolved[PATH_MAX];
        if (realpath(home.c_str(), resolved)) real = resolved;
      }
      if (real.empty()) {
        close(release);
        continue;
      }
      std::string text;
      char buffer[4096];
      ssize_t got;
      while ((got = read(release, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        // A short read of a file is its end: no second call to learn it, for every runtime.
        if (static_cast<size_t>(got) < sizeof buffer) break;
      }
      close(release);
      found.push_back({home, ReadReleaseVersion(text), std::move(real), rootIndex, entry.isLink});
    }
    closedir(directory);
  }
  // Still each JVM folder's runtimes by name, the folders in their own order.
  DropRepeatedFolders(found);
  for (const Installed& runtime : found) {
    names_.Add(CString(runtime.version.data(), static_cast<int>(runtime.version.size())));
    state_->homes.Add(CString(runtime.home.data(), static_cast<int>(runtime.home.size())));
  }
}

RegisteredRuntimeList::~RegisteredRuntimeList() { delete state_; }

bool RegisteredRuntimeList::ReadHome(int index, CString& home) const {
  if (index < 0 || index >= state_->homes.GetSize()) return false;
  home = state_->homes[index];
  return true;
}

CString RegisteredRuntimeList::DescribePlace(int index) const {
  // Each home is its JVM folder and a name: the folder is derived, not kept for every launch.
  if (index < 0 || index >= state_->homes.GetSize()) return CString();
  const CString& home = state_->homes[index];
  return home.Left(home.ReverseFind('/'));
}

void SetRuntimeListingBits(int /*bits*/) {}

}  // namespace platform
