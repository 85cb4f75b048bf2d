// The installed runtimes: listed, filtered by the version bounds and chosen by preference.
#include "jre/registered_jre.h"

#include <algorithm>

#include "jre/jre_location.h"
#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"

void SortJreEntries(CJreEntryArray& entries) {
  // Stable, so ties keep the listing order, exactly as a bubble sort of adjacent pairs would.
  std::stable_sort(entries.begin(), entries.end(), [](const JreEntry& a, const JreEntry& b) {
    return CompareVersions(a.version, b.version) > 0;
  });
}

bool IsVersionInRange(const JreVersion& version, const JreVersion& minVersion,
                      const JreVersion& maxVersion) {
  if (maxVersion.componentCount > 0 && CompareVersions(version, maxVersion) > 0) return false;
  return CompareVersions(version, minVersion) >= 0;
}

const JreEntry* ChooseJreEntry(CJreEntryArray& candidates, const CStringArray& preferredVersions,
                               int& preference) {
  if (candidates.empty()) return nullptr;
  SortJreEntries(candidates);
  for (int i = 0; i < preferredVersions.GetSize(); ++i) {
    const JreVersion pattern = ParseVersion(preferredVersions[i], kMinimumFill);
    for (const JreEntry& candidate : candidates) {
      if (MatchesVersionPrefix(candidate.version, pattern)) {
        preference = i;
        return &candidate;
      }
    }
  }
  preference = -1;
  return &candidates.front();
}

bool ChooseJreHome(CJreEntryArray& candidates, const CStringArray& preferredVersions,
                   CString& home) {
  int preference;
  const JreEntry* chosen = ChooseJreEntry(candidates, preferredVersions, preference);
  if (!chosen) return false;
  home = chosen->home;
  return true;
}

bool CJavaLauncher::ChooseJre(CJreEntryArray& candidates, CString& home) const {
  return ChooseJreHome(candidates, preferredVersions, home);
}

namespace {

// The home of one installed runtime and the JVM library in it; false when it holds none. A folder
// without one whose runtime subfolder has one (a JDK 8 on POSIX) has that subfolder as its home.
bool ReadJavaHome(const platform::RegisteredRuntimeList& list, int index, CString& home,
                  CString& jvmLibrary) {
  CString recorded;
  if (!list.ReadHome(index, recorded)) return false;
  home = WithTrailingSeparator(recorded, platform::kPathSeparator);
  jvmLibrary = FindJvmLibrary(home);
  if (!jvmLibrary.IsEmpty()) return true;
  if (!*platform::kInstalledJdkRuntimeFolder) return false;
  const CString runtime = home + platform::kInstalledJdkRuntimeFolder;
  jvmLibrary = FindJvmLibrary(runtime);
  if (jvmLibrary.IsEmpty()) return false;
  home = runtime;
  return true;
}

}  // namespace

void CJavaLauncher::ListJreCandidates(const platform::RegisteredRuntimeList& list, int source,
                                      CJreEntryArray& candidates) const {
  const CStringArray& names = list.Names();
  for (int i = 0; i < names.GetSize(); ++i) {
    const JreVersion version = ParseVersion(names[i], kMinimumFill);
    const bool inRange = IsVersionInRange(version, minVersion, maxVersion);
    // The launcher looks no further at a runtime out of range; a watcher is told about all.
    if (!inRange && !observer) continue;
    CString candidateHome;
    CString jvmLibrary;
    const bool usable = ReadJavaHome(list, i, candidateHome, jvmLibrary);
    if (observer) {
      observer->RuntimeListed(list, source, i, version, inRange, candidateHome, jvmLibrary);
    }
    if (inRange && usable) candidates.push_back({version, candidateHome, i});
  }
}

bool CJavaLauncher::FindRegisteredJre(CString& home, JreVersion* version) const {
  // Later sources are consulted only when an earlier one yields no usable runtime, so a machine
  // whose first source already has one behaves exactly as if the others did not exist.
  for (int source = 0; source < platform::RegisteredRuntimeList::SourceCount(); ++source) {
    CJreEntryArray candidates;
    const platform::RegisteredRuntimeList list(source);
    ListJreCandidates(list, source, candidates);
    int preference;
    const JreEntry* chosen = ChooseJreEntry(candidates, preferredVersions, preference);
    if (!chosen) continue;
    if (observer) {
      observer->RuntimeChosen(source, chosen->listed, preferredVersions, preference,
                              static_cast<int>(candidates.size()));
    }
    home = chosen->home;
    if (version) *version = chosen->version;
    return true;
  }
  return false;
}
