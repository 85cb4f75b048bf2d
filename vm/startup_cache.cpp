// The start-up cache: the archive named after a digest of what makes it valid, checked before it
// is passed, written under a temporary name by the one launch that holds its lock and moved into
// place once complete, and old archives removed.
//
// Threads: the main thread fills the exit state before the VM is created and never changes it
// afterwards; the exit handler (run by whichever thread ends the process) only reads it. The state
// lives until the process ends.
#include "vm/startup_cache.h"

#include <algorithm>
#include <cstdlib>

#include "launcher/java_launcher.h"
#include "launcher/launch_observer.h"
#include "settings/settings_file.h"

namespace {

const char kBasePrefix[] = "jlaunch-";
const int kDigestDigits = 16;
const char kClassPathOption[] = "-Djava.class.path=";
const uint64_t kFnvPrime = 1099511628211ULL;

bool StartsWith(const CString& text, const char* prefix) {
  const CString head(prefix);
  return text.GetLength() >= head.GetLength() && text.Left(head.GetLength()) == head;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

uint32_t LittleEndian32(const std::string& bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

long long ParseNumber(const std::string& text, size_t& at, bool& ok) {
  bool negative = false;
  if (at < text.size() && text[at] == '-') {
    negative = true;
    ++at;
  }
  const size_t start = at;
  long long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10 + (text[at] - '0');
    ++at;
  }
  ok = ok && at > start;
  return negative ? -value : value;
}

}  // namespace

CacheKind ChooseCacheKind(int featureVersion) {
  if (featureVersion >= 25) return CacheKind::kAotCache;
  if (featureVersion >= 19) return CacheKind::kAutoArchive;
  if (featureVersion >= 13) return CacheKind::kDynamicArchive;
  return CacheKind::kNone;
}

bool ChoosesOwnSharing(const CStringArray& options) {
  static const char* const kOwnSharing[] = {"-Xshare:",
                                            "-XX:SharedArchiveFile",
                                            "-XX:ArchiveClassesAtExit",
                                            "-XX:+AutoCreateSharedArchive",
                                            "-XX:AOTCache",
                                            "-XX:AOTMode",
                                            "-XX:AOTConfiguration",
                                            "-XX:SharedClassListFile",
                                            "-XX:+UseSharedSpaces",
                                            "-XX:-UseSharedSpaces",
                                            "-XX:+DumpSharedSpaces"};
  for (int i = 0; i < options.GetSize(); ++i) {
    for (const char* prefix : kOwnSharing) {
      if (StartsWith(options[i], prefix)) return true;
    }
  }
  return false;
}

bool ChangesClassLoading(const CString& option) {
  // The module options ("--add-modules=", "--module-path=", ...), agents, the boot class path,
  // the VM's own switches (collectors and compressed pointers change the archive's layout) and
  // the heap size (which decides compressed pointers).
  static const char* const kLoadingPrefixes[] = {
      "--",         "-XX:",          "-Xbootclasspath",
      "-javaagent", "-agentlib",     "-agentpath",
      "-Xmx",       "-Djdk.module.", "-Djava.system.class.loader=",
      "-Xverify"};
  for (const char* prefix : kLoadingPrefixes) {
    if (StartsWith(option, prefix)) return true;
  }
  return false;
}

void CacheDigest::AddBytes(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    state_ ^= static_cast<unsigned char>(bytes[i]);
    state_ *= kFnvPrime;
  }
}

void CacheDigest::Add(const CString& text) {
  AddBytes(text.GetString(), static_cast<size_t>(text.GetLength()) + 1);
}

void CacheDigest::Add(long long number) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((number >> (8 * i)) & 0xff);
  AddBytes(bytes, sizeof bytes);
  AddBytes("", 1);
}

void CacheDigest::Add(const platform::FileStamp& stamp) {
  Add(stamp.size);
  Add(stamp.time);
  Add(stamp.isFolder ? 1LL : 0LL);
}

CString CacheBaseName(uint64_t digest) {
  static const char kDigits[] = "0123456789abcdef";
  CString name(kBasePrefix);
  for (int i = kDigestDigits - 1; i >= 0; --i) name += kDigits[(digest >> (4 * i)) & 0xf];
  return name;
}

CString OwnCacheBase(const CString& fileName) {
  const int prefixLength = static_cast<int>(sizeof kBasePrefix) - 1;
  const int baseLength = prefixLength + kDigestDigits;
  if (fileName.GetLength() <= baseLength || !StartsWith(fileName, kBasePrefix)) return CString();
  for (int i = prefixLength; i < baseLength; ++i) {
    if (!IsHexDigit(fileName[i])) return CString();
  }
  if (fileName[baseLength] != '.') return CString();
  return fileName.Left(baseLength);
}

CachePaths MakeCachePaths(const CString& folder, const CString& base, CacheKind kind) {
  const CString stem = folder + base;
  CachePaths paths;
  paths.archive = stem + (kind == CacheKind::kAotCache ? ".aot" : ".jsa");
  paths.temporary = paths.archive + ".tmp";
  paths.seal = stem + ".seal";
  paths.log = stem + ".log";
  paths.writeLog = stem + ".tmp.log";
  paths.lock = stem + ".lock";
  paths.failed = stem + ".failed";
  return paths;
}

std::string FormatSeal(const platform::FileStamp& stamp) {
  return std::to_string(stamp.size) + " " + std::to_string(stamp.time) + "\n";
}

bool SealMatches(const std::string& seal, const platform::FileStamp& stamp) {
  size_t at = 0;
  bool ok = true;
  const long long size = ParseNumber(seal, at, ok);
  if (at >= seal.size() || seal[at] != ' ') return false;
  ++at;
  const long long time = ParseNumber(seal, at, ok);
  const bool ended = at + 1 == seal.size() && seal[at] == '\n';
  return ok && ended && !stamp.isFolder && size == stamp.size && time == stamp.time;
}

bool HasCompleteHeader(const std::string& head, CacheKind kind) {
  // The magic numbers of the runtimes' archive headers: a dynamic (top) archive, and a static
  // archive, which is what an AOT cache is.
  const uint32_t kDynamicMagic = 0xf00baba8;
  const uint32_t kStaticMagic = 0xf00baba2;
  if (head.size() < kArchiveHeadSize || kind == CacheKind::kNone) return false;
  return LittleEndian32(head) == (kind == CacheKind::kAotCache ? kStaticMagic : kDynamicMagic);
}

bool LogTellsRefusal(const std::string& log) {
  // The log holds warnings and errors only; a run that took the archive writes none.
  return log.find("[warning") != std::string::npos || log.find("[error") != std::string::npos;
}

void PlanCacheCleanup(std::vector<CacheGroup> groups, const CString& current, long long now,
                      CStringArray& expired, CStringArray& excess) {
  std::sort(groups.begin(), groups.end(),
            [](const CacheGroup& a, const CacheGroup& b) { return a.lastUse > b.lastUse; });
  int kept = 0;
  for (const CacheGroup& group : groups) {
    if (group.base == current) continue;
    if (now - group.lastUse > kCacheMaxUnusedTime) {
      expired.Add(group.base);
    } else if (kept + 1 >= kCacheMaxArchives) {  // the current one takes a place too
      excess.Add(group.base);
    } else {
      ++kept;
    }
  }
}

void MakeCacheOptions(CacheKind kind, const CachePaths& paths, bool archiveValid, bool mayWrite,
                      CStringArray& options) {
  CStringArray chosen;
  bool writes = false;
  switch (kind) {
    case CacheKind::kNone:
      break;
    case CacheKind::kDynamicArchive:
      if (archiveValid) {
        chosen.Add("-XX:SharedArchiveFile=" + paths.archive);
      } else if (mayWrite) {
        chosen.Add("-XX:ArchiveClassesAtExit=" + paths.temporary);
        writes = true;
      }
      break;
    case CacheKind::kAutoArchive:
      // The VM reads and rewrites the one file itself: only the lock holder may name it.
      if (mayWrite) {
        chosen.Add("-XX:+AutoCreateSharedArchive");
        chosen.Add("-XX:SharedArchiveFile=" + paths.archive);
        // It also refuses and rewrites a stale file itself: its warnings tell nothing to remove.
        writes = true;
      }
      break;
    case CacheKind::kAotCache:
      if (archiveValid) {
        chosen.Add("-XX:AOTCache=" + paths.archive);
      } else if (mayWrite) {
        chosen.Add("-XX:AOTCacheOutput=" + paths.temporary);
        writes = true;
      }
      break;
  }
  if (chosen.IsEmpty()) return;
  // The runtime's class-sharing warnings go to a file beside the archive rather than to the
  // user's console; the file tells the next launch whether the archive was refused. The path is
  // quoted for the drive letter's colon.
  const bool aot = kind == CacheKind::kAotCache;
  options.Add("-Xlog:cds*=off");
  if (aot) options.Add("-Xlog:aot*=off");
  options.Add(CString("-Xlog:cds*=warning") + (aot ? ",aot*=warning" : "") + ":file=\"" +
              (writes ? paths.writeLog : paths.log) + "\"::filecount=0");
  for (int i = 0; i < chosen.GetSize(); ++i) options.Add(chosen[i]);
}

namespace {

struct CacheExitState {
  CacheKind kind;
  CachePaths paths;
  bool vmWritesInPlace;
  bool writing;  // this run was given the option that writes the archive
};
// Set once by the main thread before the VM exists; read by the exit handler.
const CacheExitState* cacheExitState = nullptr;

bool IsCompleteFile(const CString& path, CacheKind kind) {
  std::string head;
  return platform::ReadFileStart(path.GetString(), kArchiveHeadSize, head) &&
         HasCompleteHeader(head, kind);
}

void RemoveArchive(const CachePaths& paths) {
  platform::RemoveFile(paths.archive.GetString());
  platform::RemoveFile(paths.seal.GetString());
}

// Brings an archive's files to a known state; only the lock holder calls it. A refused archive is
// removed; a finished write is sealed and moved into place (the seal first: a move keeps the
// stamp), a cut one removed; an archive without a matching seal (cut, replaced, damaged, or
// placed there by anyone else) is removed. `vmWroteInPlace`: this process's VM keeps the archive
// itself and may have rewritten it, so a complete one is sealed anew.
bool SettleCacheFiles(CacheKind kind, const CachePaths& paths, bool vmWroteInPlace) {
  std::string log;
  if (platform::ReadFileBytes(paths.log.GetString(), log) && LogTellsRefusal(log)) {
    RemoveArchive(paths);
    platform::RemoveFile(paths.log.GetString());
  }
  platform::FileStamp stamp;
  if (platform::ReadFileStamp(paths.temporary.GetString(), stamp)) {
    const bool moved =
        !stamp.isFolder && IsCompleteFile(paths.temporary, kind) &&
        platform::WriteFileBytes(paths.seal.GetString(), FormatSeal(stamp)) &&
        platform::MoveFileOver(paths.temporary.GetString(), paths.archive.GetString());
    if (!moved) {
      platform::RemoveFile(paths.temporary.GetString());
      platform::RemoveFile(paths.seal.GetString());
    }
  }
  // What the AOT cache's recording run leaves when it is cut off.
  platform::RemoveFile((paths.temporary + ".config").GetString());
  platform::RemoveFile(paths.writeLog.GetString());

  if (!platform::ReadFileStamp(paths.archive.GetString(), stamp)) {
    platform::RemoveFile(paths.seal.GetString());
    return false;
  }
  std::string seal;
  const bool sealed = platform::ReadFileBytes(paths.seal.GetString(), seal);
  // A header emptied in place keeps the stamp, and one runtime then runs without any class
  // sharing and says nothing: the magic is read on every launch (four bytes).
  if (sealed && SealMatches(seal, stamp) && IsCompleteFile(paths.archive, kind)) return true;
  // The VM that keeps its archive itself writes it in place; when the exit handler could not run,
  // the next launch finds it unsealed.
  const bool vmWrote = vmWroteInPlace || (!sealed && kind == CacheKind::kAutoArchive);
  if (vmWrote && !stamp.isFolder && IsCompleteFile(paths.archive, kind) &&
      platform::WriteFileBytes(paths.seal.GetString(), FormatSeal(stamp))) {
    return true;
  }
  RemoveArchive(paths);
  return false;
}

// A writing run that the runtime ended itself on a failed write (it leaves by a way that runs no
// exit handler) left its warnings' file behind, the temporary file unfinished: the next lock
// holder counts it. A run cut off by the user looks the same, so a write is given up after two
// such runs, or at once when the runtime logged an error.
void MarkFailedWrite(CacheKind kind, const CachePaths& paths) {
  std::string warnings;
  if (!platform::ReadFileBytes(paths.writeLog.GetString(), warnings) ||
      IsCompleteFile(paths.temporary, kind)) {
    return;
  }
  std::string earlier;
  const bool failedBefore = platform::ReadFileBytes(paths.failed.GetString(), earlier);
  const bool error = warnings.find("[error") != std::string::npos;
  platform::WriteFileBytes(paths.failed.GetString(),
                           std::string(failedBefore || error ? "2\n" : "1\n") + warnings);
}

// Whether earlier writes failed often enough to stop trying.
bool WriteGivenUp(const CachePaths& paths) {
  std::string marks;
  return platform::ReadFileBytes(paths.failed.GetString(), marks) && marks.rfind("2\n", 0) == 0;
}

void SettleAtExit() {
  const CacheExitState* state = cacheExitState;
  if (!state) return;
  // The warnings' file is made when the VM starts: without it, no VM ever tried to write.
  std::string warnings;
  const bool vmStarted = platform::ReadFileBytes(state->paths.writeLog.GetString(), warnings);
  const bool valid = SettleCacheFiles(state->kind, state->paths, state->vmWritesInPlace);
  // A runtime that could not write this archive (a folder on a jar's manifest class path, a
  // full disk) would fail again on every launch, each paying for the attempt: the next launches
  // go without until anything in the name changes, or the mark is 30 days old.
  if (state->writing && vmStarted && !valid) {
    platform::WriteFileBytes(state->paths.failed.GetString(), "2\n" + warnings);
  }
  if (valid) platform::RemoveFile(state->paths.failed.GetString());
}

// Removes the archives of the launcher's naming that are unused too long or too many; each only
// when its lock can be had, so that no launch loses the archive it is using.
void CleanCacheFolder(const CString& folder, const CString& currentBase) {
  CStringArray names;
  if (!platform::ListFolderFiles(folder.GetString(), names)) return;
  std::vector<CacheGroup> groups;
  for (int i = 0; i < names.GetSize(); ++i) {
    const CString base = OwnCacheBase(names[i]);
    if (base.IsEmpty()) continue;
    platform::FileStamp stamp;
    if (!platform::ReadFileStamp((folder + names[i]).GetString(), stamp)) continue;
    // The seal is touched on every use; any other file tells when it was made.
    const bool isSeal = names[i] == base + ".seal";
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&](const CacheGroup& group) { return group.base == base; });
    if (found == groups.end()) {
      groups.push_back({base, stamp.time});
    } else if (isSeal || stamp.time > found->lastUse) {
      found->lastUse = stamp.time;
    }
  }
  CStringArray expired;
  CStringArray excess;
  PlanCacheCleanup(groups, currentBase, platform::CurrentFileTime(), expired, excess);
  for (int pass = 0; pass < 2; ++pass) {
    const CStringArray& bases = pass == 0 ? expired : excess;
    for (int b = 0; b < bases.GetSize(); ++b) {
      const CString lock = folder + bases[b] + ".lock";
      if (!platform::HoldFileLock(lock.GetString())) continue;
      for (int i = 0; i < names.GetSize(); ++i) {
        if (OwnCacheBase(names[i]) != bases[b]) continue;
        // A lock file stays while the archive may still be in use somewhere: a new lock file of
        // the same name would let two launches write at once.
        if (pass == 1 && names[i] == bases[b] + ".lock") continue;
        platform::RemoveFile((folder + names[i]).GetString());
      }
    }
  }
}

// The plan for a set key; false only when the key's value cannot be expanded (reported).
bool FillStartupCachePlan(CJavaLauncher& launcher, bool act, StartupCachePlan& plan) {
  const CString& jvmPath = launcher.jvmPath;
  const CStringArray& vmOptions = launcher.vmOptions;
  CString folder = plan.setting;
  if (!launcher.ExpandSettingValue(kStartupCacheKey, folder)) return false;
  while (folder.GetLength() > 1 && (folder[folder.GetLength() - 1] == platform::kPathSeparator ||
                                    folder[folder.GetLength() - 1] == '/'))
    folder = folder.Left(folder.GetLength() - 1);
  plan.folder = folder + CString(&platform::kPathSeparator, 1);

  const int feature = JavaFeatureVersion(launcher.runtimeVersion);
  plan.kind = ChooseCacheKind(feature);
  if (plan.kind == CacheKind::kNone) {
    plan.skipped = "the runtime keeps no archive of application classes";
    return true;
  }
  if (ChoosesOwnSharing(vmOptions)) {
    plan.skipped = "the VM options choose class sharing themselves";
    return true;
  }

  CacheDigest digest;
  digest.Add(static_cast<long long>(plan.kind));
  platform::FileStamp stamp;
  digest.Add(jvmPath);
  if (platform::ReadFileStamp(jvmPath.GetString(), stamp)) digest.Add(stamp);
  for (int i = 0; i < vmOptions.GetSize(); ++i) {
    const CString& option = vmOptions[i];
    if (StartsWith(option, kClassPathOption)) {
      CStringArray entries;
      SplitString(entries, option.Mid(static_cast<int>(sizeof kClassPathOption) - 1),
                  CString(&platform::kPathListSeparator, 1));
      for (int e = 0; e < entries.GetSize(); ++e) {
        if (entries[e].IsEmpty()) continue;
        digest.Add(entries[e]);
        platform::FileStamp entry;
        if (!platform::ReadFileStamp(entries[e].GetString(), entry)) continue;
        // The runtimes refuse to archive classes loaded from a folder.
        if (entry.isFolder) {
          plan.skipped = "the class path names a folder: " + entries[e];
          return true;
        }
        digest.Add(entry);
      }
    } else if (ChangesClassLoading(option)) {
      digest.Add(option);
    }
  }
  const CString base = CacheBaseName(digest.Value());
  const CachePaths paths = MakeCachePaths(plan.folder, base, plan.kind);
  plan.archive = paths.archive;
  if (!act) {
    if (WriteGivenUp(paths)) {
      plan.skipped = "the runtime could not write this archive before: " + paths.failed;
      return true;
    }
    // What a launch that gets the lock would pass.
    MakeCacheOptions(plan.kind, paths, plan.valid, true, plan.options);
    return true;
  }
  // Any failure from here on means a launch without the cache, never a failed launch.
  if (!platform::PrepareOwnFolder(folder.GetString())) {
    plan.skipped = "the folder cannot be made, or is not the user's own";
    return true;
  }
  plan.mayWrite = platform::HoldFileLock(paths.lock.GetString());
  if (plan.mayWrite) {
    MarkFailedWrite(plan.kind, paths);
    plan.valid = SettleCacheFiles(plan.kind, paths, false);
    CleanCacheFolder(plan.folder, base);
  }
  platform::FileStamp failedStamp;
  if (plan.mayWrite && platform::ReadFileStamp(paths.failed.GetString(), failedStamp) &&
      platform::CurrentFileTime() - failedStamp.time > kCacheMaxUnusedTime) {
    platform::RemoveFile(paths.failed.GetString());  // tried again once a month
  }
  if (WriteGivenUp(paths)) {
    plan.skipped = "the runtime could not write this archive before: " + paths.failed;
    return true;
  }
  MakeCacheOptions(plan.kind, paths, plan.valid, plan.mayWrite, plan.options);
  if (plan.options.IsEmpty()) {
    plan.skipped = "another launch is writing the archive";
    return true;
  }
  if (plan.valid) platform::TouchFile(paths.seal.GetString());
  if (plan.mayWrite) {
    const bool autoArchive = plan.kind == CacheKind::kAutoArchive;
    cacheExitState = new CacheExitState{plan.kind, paths, autoArchive, autoArchive || !plan.valid};
    std::atexit(SettleAtExit);
  }
  return true;
}

// What the key became, for the launch records: the archive, its state and what is passed.
SettingValue DescribeCachePlan(const StartupCachePlan& plan) {
  CStringArray lines;
  lines.Add("folder " + plan.folder);
  if (!plan.archive.IsEmpty()) {
    lines.Add("archive " + plan.archive);
    lines.Add(plan.valid    ? "archive complete"
              : plan.exists ? "archive not usable"
                            : "archive absent");
  }
  if (plan.options.IsEmpty()) {
    lines.Add("passes nothing: " + plan.skipped);
  } else {
    for (int i = 0; i < plan.options.GetSize(); ++i) lines.Add("passes " + plan.options[i]);
  }
  return SettingValue::List(lines);
}

}  // namespace

bool CJavaLauncher::PlanStartupCache(bool act, StartupCachePlan& plan) {
  CString file;
  if (!GetSettingsFilePath(file)) return false;
  plan.setting = ReadIniString(file, kJreSection, kStartupCacheKey);
  if (plan.setting.IsEmpty()) {
    if (observer) observer->SettingRead(kJreSection, kStartupCacheKey, plan.setting, {});
    return true;
  }
  const bool planned = FillStartupCachePlan(*this, act, plan);
  if (observer && planned) {
    observer->SettingRead(kJreSection, kStartupCacheKey, plan.setting, DescribeCachePlan(plan));
  }
  return planned;
}

bool CJavaLauncher::AddStartupCacheOptions() {
  StartupCachePlan plan;
  if (!PlanStartupCache(startupCacheActs, plan)) return false;
  for (int i = 0; i < plan.options.GetSize(); ++i) vmOptions.Add(plan.options[i]);
  return true;
}
