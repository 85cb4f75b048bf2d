// Tests of the start-up cache's rules: the kind by runtime, the options that opt out or change
// class loading, the digest and names, seals, headers, refusals, cleanup and the options passed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/startup_cache.h"

namespace {

// Copies a CStringArray into a std::vector so that whole lists compare with EXPECT_EQ and print in
// full when they differ.
std::vector<std::string> ToVector(const CStringArray& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetSize(); ++i) out.push_back(list[i].GetString());
  return out;
}

// Builds a CStringArray in the order given, so a case can put the option it tests between other
// options.
CStringArray Options(std::initializer_list<const char*> items) {
  CStringArray list;
  for (const char* item : items) list.Add(item);
  return list;
}

// The rows pin each boundary, the last feature of one kind and the first of the next (12 and 13,
// 18 and 19, 24 and 25), plus values inside each range.
TEST(StartupCache, KindFollowsTheFeatureVersion) {
  struct Case {
    int feature;
    CacheKind kind;
  } cases[] = {
      {0, CacheKind::kNone},  // version unknown: nothing
      {8, CacheKind::kNone},
      {11, CacheKind::kNone},
      {12, CacheKind::kNone},
      {13, CacheKind::kDynamicArchive},
      {17, CacheKind::kDynamicArchive},
      {18, CacheKind::kDynamicArchive},
      {19, CacheKind::kAutoArchive},
      {21, CacheKind::kAutoArchive},
      {24, CacheKind::kAutoArchive},
      {25, CacheKind::kAotCache},
      {26, CacheKind::kAotCache},
  };
  // Streaming the feature number names the failing row.
  for (const Case& c : cases) EXPECT_EQ(ChooseCacheKind(c.feature), c.kind) << c.feature;
}

// Any option that sets sharing, a shared archive file or an AOT cache counts, whatever its sign or
// value; ordinary VM options and a system property that only looks alike do not.
TEST(StartupCache, OptionsOfTheirOwnSharingWin) {
  struct Case {
    const char* option;
    bool own;
  } cases[] = {
      {"-Xshare:off", true},
      {"-Xshare:auto", true},
      {"-XX:SharedArchiveFile=/x/app.jsa", true},
      {"-XX:ArchiveClassesAtExit=/x/app.jsa", true},
      {"-XX:+AutoCreateSharedArchive", true},
      {"-XX:AOTCache=app.aot", true},
      {"-XX:AOTCacheOutput=app.aot", true},
      {"-XX:AOTMode=off", true},
      {"-XX:-UseSharedSpaces", true},
      {"-Xss2m", false},
      {"-XX:+UseG1GC", false},
      {"-Dshare=off", false},
  };
  for (const Case& c : cases) {
    // The option under test sits between a class path and a heap option, so ChoosesOwnSharing must
    // scan the whole list and not just one position.
    EXPECT_EQ(ChoosesOwnSharing(Options({"-Djava.class.path=a.jar", c.option, "-Xmx1g"})), c.own)
        << c.option;
  }
  // An empty option list chooses nothing of its own.
  EXPECT_FALSE(ChoosesOwnSharing(CStringArray()));
}

// Options that change modules, class loaders, the boot class path, agents, compressed pointers,
// the collector or a large heap count; stack size, logging and plain properties do not.
TEST(StartupCache, ClassLoadingOptionsAreTheOnesThatChangeTheArchive) {
  struct Case {
    const char* option;
    bool changes;
  } cases[] = {
      {"--add-modules=java.sql", true},
      {"--module-path=/m", true},
      {"--add-opens=java.base/java.lang=ALL-UNNAMED", true},
      {"-Djdk.module.path=/m", true},
      {"-Djava.system.class.loader=a.Loader", true},
      {"-Xbootclasspath/a:x.jar", true},
      {"-javaagent:agent.jar", true},
      {"-XX:-UseCompressedOops", true},
      {"-XX:+UseSerialGC", true},
      {"-Xmx40g", true},                       // no compressed pointers beyond 32 GiB
      {"-Dsun.java.command=Main a b", false},  // differs with every argument list
      {"-Dapp.theme=dark", false},
      {"-Xss2m", false},
      {"-verbose:gc", false},
      {"-Xlog:gc", false},
  };
  // ChangesClassLoading judges one option at a time, with no list around it.
  for (const Case& c : cases) EXPECT_EQ(ChangesClassLoading(c.option), c.changes) << c.option;
}

TEST(StartupCache, DigestSeesEveryInputAndItsBoundaries) {
  // Digests the texts in order and then one file stamp with a fixed time, so each expectation
  // below changes exactly one input against the reference.
  const auto digestOf = [](const std::vector<std::string>& texts, long long size) {
    CacheDigest digest;
    for (const std::string& text : texts) digest.Add(CString(text.c_str()));
    platform::FileStamp stamp;
    stamp.size = size;
    stamp.time = 1700000000000000000LL;
    digest.Add(stamp);
    return digest.Value();
  };
  const uint64_t reference = digestOf({"/jvm/libjvm.so", "/app/a.jar"}, 10);
  EXPECT_EQ(reference, digestOf({"/jvm/libjvm.so", "/app/a.jar"}, 10));
  // A changed path, a changed size and one extra text each change the value.
  EXPECT_NE(reference, digestOf({"/jvm/libjvm.so", "/app/b.jar"}, 10));
  EXPECT_NE(reference, digestOf({"/jvm/libjvm.so", "/app/a.jar"}, 11));
  EXPECT_NE(reference, digestOf({"/jvm/libjvm.so", "/app/a.jar", "--add-modules=x"}, 10));
  // Neighbours cannot run together.
  EXPECT_NE(digestOf({"ab", "c"}, 0), digestOf({"a", "bc"}, 0));

  // Two digests fed only a stamp, the second with its time set to 1, show that the time alone
  // reaches the digest.
  CacheDigest timeA;
  CacheDigest timeB;
  platform::FileStamp stamp;
  timeA.Add(stamp);
  stamp.time = 1;
  timeB.Add(stamp);
  EXPECT_NE(timeA.Value(), timeB.Value());
}

TEST(StartupCache, OwnNamesAreRecognisedAndNoOthers) {
  // The base is "jlaunch-" and the 64-bit digest as sixteen lowercase hex digits, zero-padded:
  // 0x0123456789abcdef gives "jlaunch-0123456789abcdef".
  const CString base = CacheBaseName(0x0123456789abcdefULL);
  EXPECT_STREQ(base.GetString(), "jlaunch-0123456789abcdef");
  struct Case {
    const char* name;
    const char* base;
  } cases[] = {
      {"jlaunch-0123456789abcdef.jsa", "jlaunch-0123456789abcdef"},
      {"jlaunch-0123456789abcdef.aot.tmp.config", "jlaunch-0123456789abcdef"},
      {"jlaunch-0123456789abcdef.lock", "jlaunch-0123456789abcdef"},
      {"jlaunch-0123456789abcdef", ""},       // no role
      {"jlaunch-0123456789abcde.jsa", ""},    // a digit short
      {"jlaunch-0123456789ABCDEF.jsa", ""},   // not the launcher's own digits
      {"jlaunch-0123456789abcdefx.jsa", ""},  // a digit too many
      {"app.jsa", ""},
      {"user-notes.txt", ""},
  };
  // OwnCacheBase gives the base only for exactly sixteen lowercase hex digits followed by a role
  // suffix; a missing role, a wrong digit count or uppercase digits yield no base.
  for (const Case& c : cases) EXPECT_STREQ(OwnCacheBase(c.name).GetString(), c.base) << c.name;

  // Paths join the folder, the base and a suffix chosen by kind, .jsa for the dynamic archive and
  // .aot for the AOT cache, with the temporary file adding .tmp.
  const CachePaths jsa = MakeCachePaths("/c/", base, CacheKind::kDynamicArchive);
  EXPECT_STREQ(jsa.archive.GetString(), "/c/jlaunch-0123456789abcdef.jsa");
  EXPECT_STREQ(jsa.temporary.GetString(), "/c/jlaunch-0123456789abcdef.jsa.tmp");
  const CachePaths aot = MakeCachePaths("/c/", base, CacheKind::kAotCache);
  EXPECT_STREQ(aot.archive.GetString(), "/c/jlaunch-0123456789abcdef.aot");
  // Mid(3) drops the "/c/" folder; every file derived for either kind must map back to the same
  // base, so cleanup can tell which group it belongs to.
  for (const CString* path : {&jsa.archive, &jsa.temporary, &jsa.seal, &jsa.log, &jsa.writeLog,
                              &jsa.lock, &aot.archive, &aot.temporary}) {
    EXPECT_EQ(OwnCacheBase(path->Mid(3)), base) << path->GetString();
  }
}

TEST(StartupCache, SealMatchesOnlyTheSameSizeAndTime) {
  platform::FileStamp stamp;
  stamp.size = 3239936;
  stamp.time = 1765588000123456789LL;
  // The seal records the file's size and time; a file cut short, rewritten a nanosecond later or
  // replaced by a folder no longer matches.
  const std::string seal = FormatSeal(stamp);
  EXPECT_TRUE(SealMatches(seal, stamp));
  platform::FileStamp cut = stamp;
  cut.size = 1000000;
  platform::FileStamp rewritten = stamp;
  rewritten.time += 1;
  platform::FileStamp folder = stamp;
  folder.isFolder = true;
  EXPECT_FALSE(SealMatches(seal, cut));
  EXPECT_FALSE(SealMatches(seal, rewritten));
  EXPECT_FALSE(SealMatches(seal, folder));
  // The refused texts show the format is exact: the size, one space, the time and a single final
  // line feed, with nothing more, nothing less and only digits in the numbers.
  for (const char* text :
       {"", "\n", "3239936\n", "3239936 1765588000123456789", "3239936 1765588000123456789\nmore",
        "x 1765588000123456789\n", "3239936  1765588000123456789\n"}) {
    EXPECT_FALSE(SealMatches(text, stamp)) << text;
  }
}

// The dynamic and auto archives share one magic and the AOT cache has another, so an archive of
// one kind is refused as the other.
TEST(StartupCache, HeaderMustCarryTheMagicOfTheKind) {
  const std::string dynamicMagic("\xa8\xab\x0b\xf0", 4);
  const std::string staticMagic("\xa2\xab\x0b\xf0", 4);
  const std::string zeros(4, '\0');
  EXPECT_TRUE(HasCompleteHeader(dynamicMagic, CacheKind::kDynamicArchive));
  EXPECT_TRUE(HasCompleteHeader(dynamicMagic, CacheKind::kAutoArchive));
  EXPECT_TRUE(HasCompleteHeader(staticMagic, CacheKind::kAotCache));
  EXPECT_FALSE(HasCompleteHeader(staticMagic, CacheKind::kDynamicArchive));
  EXPECT_FALSE(HasCompleteHeader(dynamicMagic, CacheKind::kAotCache));
  // Fewer than four bytes, including none at all, can never hold a complete header.
  EXPECT_FALSE(HasCompleteHeader(zeros, CacheKind::kDynamicArchive));  // a write cut off
  EXPECT_FALSE(HasCompleteHeader(dynamicMagic.substr(0, 3), CacheKind::kDynamicArchive));
  EXPECT_FALSE(HasCompleteHeader(std::string(), CacheKind::kAotCache));
}

// Both lines carry a level tag, warning in one and error padded with blanks in the other; an empty
// log means the VM refused nothing.
TEST(StartupCache, RefusalIsAnyWarningOrError) {
  EXPECT_FALSE(LogTellsRefusal(""));
  EXPECT_TRUE(LogTellsRefusal("[0.028s][warning][cds,dynamic] Unable to use shared archive.\n"));
  EXPECT_TRUE(LogTellsRefusal("[0.005s][error  ][aot] Loading static archive failed.\n"));
}

TEST(StartupCache, CleanupRemovesTheUnusedAndKeepsTheRecentFew) {
  // Stamps are nanoseconds, so a day is 86,400 × 10^9.
  const long long day = 24LL * 60 * 60 * 1000000000LL;
  const long long now = 1000 * day;
  std::vector<CacheGroup> groups = {
      {"old", now - 31 * day},  {"current", now - 40 * day}, {"a", now - 1 * day},
      {"b", now - 2 * day},     {"c", now - 3 * day},        {"d", now - 4 * day},
      {"edge", now - 29 * day},
  };
  CStringArray expired;
  CStringArray excess;
  // Groups are judged by age and rank: "old" at 31 days expires but "edge" at 29 does not, so the
  // age limit lies between them, and "current" survives at 40 days because it is the one in use.
  PlanCacheCleanup(groups, "current", now, expired, excess);
  EXPECT_EQ(ToVector(expired), std::vector<std::string>({"old"}));
  // The current archive takes one of the four places.
  EXPECT_EQ(ToVector(excess), std::vector<std::string>({"d", "edge"}));

  CStringArray noneExpired;
  CStringArray noneExcess;
  // A fresh group beside the current one is neither expired nor excess.
  PlanCacheCleanup({{"a", now}, {"current", now}}, "current", now, noneExpired, noneExcess);
  EXPECT_TRUE(noneExpired.IsEmpty());
  EXPECT_TRUE(noneExcess.IsEmpty());
}

// Each row gives the kind, whether the archive is valid, whether this launch holds the lock to
// write, and the exact options expected in order.
TEST(StartupCache, OptionsByKindStateAndLock) {
  const CachePaths jsa =
      MakeCachePaths("/c/", "jlaunch-0000000000000001", CacheKind::kDynamicArchive);
  const CachePaths aot = MakeCachePaths("/c/", "jlaunch-0000000000000001", CacheKind::kAotCache);
  // Reading logs to the .log file and writing to the .tmp.log file; the AOT cache adds the aot
  // tags to the same options.
  const std::string readLog =
      "-Xlog:cds*=warning:file=\"/c/jlaunch-0000000000000001.log\"::filecount=0";
  const std::string writeLog =
      "-Xlog:cds*=warning:file=\"/c/jlaunch-0000000000000001.tmp.log\"::filecount=0";
  const std::string aotReadLog =
      "-Xlog:cds*=warning,aot*=warning:file=\"/c/jlaunch-0000000000000001.log\"::filecount=0";
  const std::string aotWriteLog =
      "-Xlog:cds*=warning,aot*=warning:file=\"/c/jlaunch-0000000000000001.tmp.log\"::filecount=0";
  // Every non-empty list first turns the console cds logging off, and for the AOT cache the aot
  // logging too, before sending warnings to the file.
  struct Case {
    CacheKind kind;
    bool valid;
    bool mayWrite;
    std::vector<std::string> options;
  } cases[] = {
      {CacheKind::kNone, true, true, {}},
      {CacheKind::kDynamicArchive,
       true,
       false,
       {"-Xlog:cds*=off", readLog, "-XX:SharedArchiveFile=/c/jlaunch-0000000000000001.jsa"}},
      {CacheKind::kDynamicArchive,
       false,
       true,
       {"-Xlog:cds*=off", writeLog,
        "-XX:ArchiveClassesAtExit=/c/jlaunch-0000000000000001.jsa.tmp"}},
      // Another launch writes it: this one goes without.
      {CacheKind::kDynamicArchive, false, false, {}},
      {CacheKind::kAutoArchive,
       true,
       true,
       {"-Xlog:cds*=off", writeLog, "-XX:+AutoCreateSharedArchive",
        "-XX:SharedArchiveFile=/c/jlaunch-0000000000000001.jsa"}},
      {CacheKind::kAutoArchive,
       false,
       true,
       {"-Xlog:cds*=off", writeLog, "-XX:+AutoCreateSharedArchive",
        "-XX:SharedArchiveFile=/c/jlaunch-0000000000000001.jsa"}},
      // The VM may rewrite the file it is given: never without the lock.
      {CacheKind::kAutoArchive, true, false, {}},
      {CacheKind::kAotCache,
       true,
       false,
       {"-Xlog:cds*=off", "-Xlog:aot*=off", aotReadLog,
        "-XX:AOTCache=/c/jlaunch-0000000000000001.aot"}},
      {CacheKind::kAotCache,
       false,
       true,
       {"-Xlog:cds*=off", "-Xlog:aot*=off", aotWriteLog,
        "-XX:AOTCacheOutput=/c/jlaunch-0000000000000001.aot.tmp"}},
      {CacheKind::kAotCache, false, false, {}},
  };
  for (const Case& c : cases) {
    CStringArray options;
    // AOT rows use the .aot paths and all the others use the .jsa paths.
    MakeCacheOptions(c.kind, c.kind == CacheKind::kAotCache ? aot : jsa, c.valid, c.mayWrite,
                     options);
    EXPECT_EQ(ToVector(options), c.options)
        << static_cast<int>(c.kind) << " valid=" << c.valid << " mayWrite=" << c.mayWrite;
  }
}

}  // namespace
