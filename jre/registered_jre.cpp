// The installed runtimes: listed, filtered by the version bounds and chosen by preference.
#include "jre/registered_jre.h"

#include <algorithm>

#include "jre/jre_location.h"
#include "launcher/java_launcher.h"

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

bool ChooseJreHome(CJreEntryArray& candidates, const CStringArray& preferredVersions,
                   CString& home) {
  if (candidates.empty()) return false;
  SortJreEntries(candidates);
  for (int i = 0; i < preferredVersions.GetSize(); ++i) {
    const JreVersion pattern = ParseVersion(preferredVersions[i], kMinimumFill);
    for (const JreEntry& candidate : candidates) {
      if (MatchesVersionPrefix(candidate.version, pattern)) {
        home = candidate.home;
        return true;
      }
    }
  }
  home = candidates.front().home;
  return true;
}

bool CJavaLauncher::ChooseJre(CJreEntryArray& candidates, CString& home) const {
  return ChooseJreHome(candidates, preferredVersions, home);
}

namespace {

// The recorded home of one registered runtime, when it holds a JVM library.
bool ReadJavaHome(const platform::RegisteredRuntimeList& list, int index, CString& home) {
  CString recorded;
  if (!list.ReadHome(index, recorded)) return false;
  home = WithTrailingSeparator(recorded, platform::kPathSeparator);
  return !FindJvmLibrary(home).IsEmpty();
}

}  // namespace

bool CJavaLauncher::FindRegisteredJre(CString& home) const {
  // Later sources are consulted only when an earlier one yields no usable runtime, so a machine
  // whose first source already has one behaves exactly as if the others did not exist.
  for (int source = 0; source < platform::RegisteredRuntimeList::SourceCount(); ++source) {
    CJreEntryArray candidates;
    const platform::RegisteredRuntimeList list(source);
    const CStringArray& names = list.Names();
    for (int i = 0; i < names.GetSize(); ++i) {
      const JreVersion version = ParseVersion(names[i], kMinimumFill);
      if (!IsVersionInRange(version, minVersion, maxVersion)) continue;
      CString candidateHome;
      if (ReadJavaHome(list, i, candidateHome)) candidates.push_back({version, candidateHome});
    }
    if (ChooseJre(candidates, home)) return true;
  }
  return false;
}
