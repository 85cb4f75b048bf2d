// Properties of the built launcher itself, read from the executable file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Loading libstdc++.so costs a launch more than all of the launcher's own work before the VM,
// so the launcher is built without it; a new use of the compiled C++ library would bring it back
// without an error at build time.
TEST(Build, LauncherLoadsNoCxxRuntime) {
  if (!JLAUNCH_OWN_CXX_RUNTIME) GTEST_SKIP() << "built with the full C++ runtime";
  FILE* pipe = popen("readelf -d '" JLAUNCH_EXE "'", "r");
  ASSERT_NE(pipe, nullptr);
  std::string listing;
  char chunk[4096];
  while (size_t got = fread(chunk, 1, sizeof chunk, pipe)) listing.append(chunk, got);
  ASSERT_EQ(pclose(pipe), 0) << listing;
  std::vector<std::string> needed;
  for (size_t at = listing.find("Shared library: ["); at != std::string::npos;
       at = listing.find("Shared library: [", at + 1)) {
    const size_t start = at + 17;
    needed.push_back(listing.substr(start, listing.find(']', start) - start));
  }
  EXPECT_EQ(needed, std::vector<std::string>{"libc.so.6"});
}

}  // namespace
