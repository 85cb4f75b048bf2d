// The installed-runtime search at scale: FindRegisteredJre over fixture folders of 10 to 10,000
// runtimes, as a launch would run it (listing, reading every `release` file, probing the JVM
// library, choosing). The sort of the candidates is also timed alone, to show its growth apart
// from the file system's.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "jre/registered_jre.h"
#include "launcher/java_launcher.h"
#include "platform/posix/internal.h"

namespace fs = std::filesystem;

namespace {

// A spread like a crowded build machine's: several families and many updates of each, listed in
// an order that has nothing to do with the versions. One runtime in ten is too old to qualify,
// and one in twenty lacks its JVM library, so both rejections are exercised.
std::string FixtureVersion(std::mt19937& random) {
  static const int kFeatures[] = {8, 11, 17, 21, 25};
  const int feature = kFeatures[random() % 5];
  const int update = static_cast<int>(random() % 500);
  if (feature == 8) return "1.8.0_" + std::to_string(update);
  return std::to_string(feature) + ".0." + std::to_string(update);
}

// The fixture folders lie as deep as /usr/lib/jvm, since every lookup walks the whole path.
std::string FixtureRoot(int count) {
  const char* base = std::getenv("JLAUNCH_BENCH_FIXTURES");
  const fs::path root =
      fs::path(base ? base : "/tmp/jlaunch-bench-runtimes") / ("n" + std::to_string(count));
  const fs::path stamp = root / ".complete";
  if (fs::exists(stamp)) return root.string();
  fs::remove_all(root);
  std::mt19937 random(static_cast<unsigned>(count));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "rt-%08x", static_cast<unsigned>(random()));
    const fs::path home = root / name;
    fs::create_directories(home / "lib/server");
    std::ofstream(home / "release") << "IMPLEMENTOR=\"Fixture\"\nJAVA_VERSION=\""
                                    << FixtureVersion(random) << "\"\nOS_NAME=\"Linux\"\n";
    if (random() % 20 != 0) std::ofstream(home / "lib/server/libjvm.so");
  }
  std::ofstream{stamp};
  return root.string();
}

void BM_FindRegisteredJre(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  platform::posix::SetRuntimeRoots({FixtureRoot(count)});
  CJavaLauncher launcher;
  launcher.minVersion = ParseVersion("11", kMinimumFill);
  launcher.preferredVersions.Add("17");
  CString home;
  for (auto _ : state) {
    home.Empty();
    if (!launcher.FindRegisteredJre(home)) state.SkipWithError("no runtime chosen");
    benchmark::DoNotOptimize(home);
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_FindRegisteredJre)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_SortJreEntries(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::mt19937 random(static_cast<unsigned>(count));
  CJreEntryArray listed;
  for (int i = 0; i < count; ++i) {
    listed.push_back({ParseVersion(FixtureVersion(random).c_str(), kMinimumFill), "/opt/rt/"});
  }
  for (auto _ : state) {
    CJreEntryArray entries = listed;
    SortJreEntries(entries);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_SortJreEntries)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);

// One search, for counting its instructions and system calls under valgrind or strace.
void SearchOnce(int count) {
  platform::posix::SetRuntimeRoots({FixtureRoot(count)});
  CJavaLauncher launcher;
  launcher.minVersion = ParseVersion("11", kMinimumFill);
  launcher.preferredVersions.Add("17");
  CString home;
  if (!launcher.FindRegisteredJre(home)) std::exit(1);
  std::printf("%s\n", home.GetString());
}

}  // namespace

// discovery_bench --once <count> runs one search over <count> runtimes; otherwise the options are
// Google Benchmark's.
int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--once") == 0) {
    const int count = std::atoi(argv[2]);
    SearchOnce(count);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
