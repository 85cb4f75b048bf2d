// Tests of the runtime folder rules: the JVM library inside a home and the trailing separator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "jre/jre_location.h"
#include "support/temp_folder.h"

namespace {

TEST(FindJvmLibrary, TakesTheFirstThatExists) {
  TempFolder jre;
  const std::string home = jre.path() + "/";
  EXPECT_STREQ(FindJvmLibrary(home.c_str()).GetString(), "");
  jre.Write("lib/server/libjvm.so", "");
  EXPECT_EQ(std::string(FindJvmLibrary(home.c_str()).GetString()), home + "lib/server/libjvm.so");
  // A folder of the library's name counts for the probe; loading it fails later.
  std::filesystem::create_directories(jre / "lib/client/libjvm.so");
  EXPECT_EQ(std::string(FindJvmLibrary(home.c_str()).GetString()), home + "lib/client/libjvm.so");
}

TEST(WithTrailingSeparator, AddsOnlyWhenMissing) {
  struct Case {
    const char* path;
    char separator;
    const char* expected;
  } cases[] = {
      {"/opt/jre", '/', "/opt/jre/"},
      {"/opt/jre/", '/', "/opt/jre/"},
      {"", '/', "/"},
      {"C:\\Java\\jre", '\\', "C:\\Java\\jre\\"},
      {"C:\\Java\\jre\\", '\\', "C:\\Java\\jre\\"},
      {"", '\\', "\\"},
      // A slash is no separator on Windows' terms here, and a backslash none on POSIX terms.
      {"C:/Java/jre/", '\\', "C:/Java/jre/\\"},
      {"/opt/jre\\", '/', "/opt/jre\\/"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(WithTrailingSeparator(c.path, c.separator).GetString(), c.expected) << c.path;
  }
}

}  // namespace
