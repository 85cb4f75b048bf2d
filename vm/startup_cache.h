// The start-up cache: which class-data archive or AOT cache a runtime takes, the archive's name
// after what makes it valid, the checks before it is passed, and the housekeeping of the folder.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/string_array.h"
#include "platform/platform.h"

// How a runtime keeps classes between runs, by its feature version.
enum class CacheKind {
  kNone,            // before 13: no archive of the application's classes made at exit
  kDynamicArchive,  // 13-18: -XX:SharedArchiveFile, made by -XX:ArchiveClassesAtExit
  kAutoArchive,     // 19-24: -XX:+AutoCreateSharedArchive, the VM keeps the file itself
  kAotCache,        // 25 on: -XX:AOTCache, made by -XX:AOTCacheOutput
};
CacheKind ChooseCacheKind(int featureVersion);

// Whether the options already decide class sharing (-Xshare:..., an archive or cache of their
// own): the launcher then adds nothing.
bool ChoosesOwnSharing(const CStringArray& options);
// Whether an option changes what the VM loads or how it lays classes out, so that an archive made
// without it does not fit.
bool ChangesClassLoading(const CString& option);

// 64-bit FNV-1a over the inputs, each closed by a zero byte so that neighbours cannot run
// together.
class CacheDigest {
 public:
  void Add(const CString& text);
  void Add(long long number);
  void Add(const platform::FileStamp& stamp);
  uint64_t Value() const { return state_; }

 private:
  void AddBytes(const char* bytes, size_t count);
  uint64_t state_ = 14695981039346656037ULL;
};

// The launcher's own names: "jlaunch-" and 16 hex digits (the base), then the file's role.
CString CacheBaseName(uint64_t digest);
// The base of a file name of the launcher's own naming; empty for any other name.
CString OwnCacheBase(const CString& fileName);

// The files of one archive; the temporary one is where the runtime writes before the move.
struct CachePaths {
  CString archive;
  CString temporary;
  CString seal;      // the archive's size and time once it was found complete
  CString log;       // the runtime's class-sharing warnings on runs that read the archive
  CString writeLog;  // the same on runs that write it
  CString lock;      // held by the one launch that may write
  CString failed;    // the runtime could not write the archive: its warnings
};
// `folder` ends with a separator.
CachePaths MakeCachePaths(const CString& folder, const CString& base, CacheKind kind);

// The seal: the stamp of an archive found complete; an archive is passed only while its stamp
// still matches.
std::string FormatSeal(const platform::FileStamp& stamp);
bool SealMatches(const std::string& seal, const platform::FileStamp& stamp);
// How many bytes of an archive HasCompleteHeader reads.
const size_t kArchiveHeadSize = 4;
// Whether an archive's first bytes carry the magic of the kind's format. The runtimes write the
// header last, so a write that was cut off leaves it empty.
bool HasCompleteHeader(const std::string& head, CacheKind kind);
// Whether a run's class-sharing log says the runtime did not take the archive.
bool LogTellsRefusal(const std::string& log);

// One archive's files in the folder and when it was last used.
struct CacheGroup {
  CString base;
  long long lastUse = 0;
};
const long long kCacheMaxUnusedTime = 30LL * 24 * 60 * 60 * 1000000000LL;  // 30 days
const int kCacheMaxArchives = 4;
// The bases to remove: unused longer than the limit, or beyond the most recently used few; the
// current one is never among them. `expired` ones lose their lock file as well.
void PlanCacheCleanup(std::vector<CacheGroup> groups, const CString& current, long long now,
                      CStringArray& expired, CStringArray& excess);

// The runtime options for an archive in the given state; empty when there is nothing to do.
// `mayWrite`: this launch holds the lock.
void MakeCacheOptions(CacheKind kind, const CachePaths& paths, bool archiveValid, bool mayWrite,
                      CStringArray& options);

// What the start-up cache decided for a launch, for the launcher and the diagnostic tool.
struct StartupCachePlan {
  CString setting;  // the key's value as written; empty: off
  CString folder;   // expanded, ending with a separator
  CacheKind kind = CacheKind::kNone;
  CString archive;  // the archive's path; empty when none is named
  bool exists = false;
  bool valid = false;
  bool mayWrite = false;
  CString skipped;  // why nothing is passed, when nothing is
  CStringArray options;
};
