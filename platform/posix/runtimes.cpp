// Installed runtimes on POSIX systems: every folder under the system's JVM folders that holds a
// `release` file, named by that file's JAVA_VERSION.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/posix_platform.h"

namespace platform {

#if defined(__x86_64__)
#define JLAUNCH_JAVA8_ARCH "amd64"
#elif defined(__i386__)
#define JLAUNCH_JAVA8_ARCH "i386"
#elif defined(__aarch64__)
#define JLAUNCH_JAVA8_ARCH "aarch64"
#else
#define JLAUNCH_JAVA8_ARCH "unknown"
#endif

// Java 9 and later keep their libraries in lib/; Java 8 in lib/<arch>/.
const char* const kJavaMarkerNames[] = {"lib/libjava.so", "lib/" JLAUNCH_JAVA8_ARCH "/libjava.so",
                                        nullptr};
const char* const kJvmLibraryNames[] = {"lib/client/libjvm.so", "lib/server/libjvm.so",
                                        "lib/" JLAUNCH_JAVA8_ARCH "/client/libjvm.so",
                                        "lib/" JLAUNCH_JAVA8_ARCH "/server/libjvm.so", nullptr};
const char kPrivateJreFolder[] = "jre/";

namespace {

std::vector<std::string>& Roots() {
  static std::vector<std::string> roots = {"/usr/lib/jvm", "/usr/lib64/jvm", "/usr/java"};
  return roots;
}

std::string StripQuotes(std::string value) {
  while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

struct Installed {
  std::string home;
  std::string version;
};

}  // namespace

const std::vector<std::string>& posix::RuntimeRoots() { return Roots(); }
void posix::SetRuntimeRoots(const std::vector<std::string>& roots) { Roots() = roots; }

std::string posix::ReadReleaseVersion(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  const std::string key = "JAVA_VERSION=";
  while (std::getline(lines, line)) {
    if (line.compare(0, key.size(), key) == 0) return StripQuotes(line.substr(key.size()));
  }
  return std::string();
}

int RegisteredRuntimeList::SourceCount() { return 1; }

RegisteredRuntimeList::RegisteredRuntimeList(int source) : source_(source) {
  std::vector<Installed> found;
  std::set<std::string> seen;
  for (const std::string& root : Roots()) {
    DIR* directory = opendir(root.c_str());
    if (!directory) continue;
    std::vector<std::string> entries;
    while (dirent* entry = readdir(directory)) {
      if (entry->d_name[0] != '.') entries.push_back(entry->d_name);
    }
    closedir(directory);
    std::sort(entries.begin(), entries.end());
    // A folder reached through several links is listed once, under its own name where the folder
    // itself is listed, else under its first link.
    std::stable_partition(entries.begin(), entries.end(), [&](const std::string& name) {
      struct stat info;
      return lstat((root + "/" + name).c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
    });
    std::vector<Installed> fromRoot;
    for (const std::string& name : entries) {
      const std::string home = root + "/" + name;
      std::ifstream release(home + "/release", std::ios::binary);
      if (!release) continue;
      char real[PATH_MAX];
      if (!realpath(home.c_str(), real) || !seen.insert(real).second) continue;
      std::ostringstream text;
      text << release.rdbuf();
      fromRoot.push_back({home, posix::ReadReleaseVersion(text.str())});
    }
    std::sort(fromRoot.begin(), fromRoot.end(),
              [](const Installed& a, const Installed& b) { return a.home < b.home; });
    found.insert(found.end(), fromRoot.begin(), fromRoot.end());
  }
  for (const Installed& runtime : found) {
    names_.Add(runtime.version.c_str());
    homes_.Add(runtime.home.c_str());
  }
}

RegisteredRuntimeList::~RegisteredRuntimeList() {
  // Nothing stays open here: the listing was read whole when the object was made.
  static_cast<void>(source_);
  static_cast<void>(handle_);
}

bool RegisteredRuntimeList::ReadHome(int index, CString& home) const {
  if (index < 0 || index >= homes_.GetSize()) return false;
  home = homes_[index];
  return true;
}

}  // namespace platform
