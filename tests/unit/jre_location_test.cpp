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

TEST(ReadRuntimeVersion, FromTheReleaseFile) {
  struct Case {
    const char* file;     // where the release file lies, relative to the folder
    const char* content;  // empty: no release file at all
    const char* home;     // the home asked about, relative to the folder
    int feature;          // the feature version read; 0 for none
  } cases[] = {
      {"release", "IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"17.0.15\"\n", "", 17},
      {"release", "JAVA_VERSION=\"25\"\n", "", 25},
      // A JDK 8's runtime folder has no file of its own: the JDK's, one folder up.
      {"release", "JAVA_VERSION=\"1.8.0_412\"\n", "jre/", 8},
      {"release", "JAVA_VERSION=\"1.8.0_412\"\n", "", 8},
      {"release", "JAVA_VERSION_DATE=\"2025-04-15\"\n", "", 0},
      {"", "", "", 0},
      // Only a folder named as the runtime folder looks one up.
      {"release", "JAVA_VERSION=\"11\"\n", "other/", 0},
  };
  for (const auto& c : cases) {
    TempFolder jdk;
    std::filesystem::create_directories(jdk / "jre");
    std::filesystem::create_directories(jdk / "other");
    if (*c.file) jdk.Write(c.file, c.content);
    const std::string home = jdk.path() + "/" + c.home;
    EXPECT_EQ(JavaFeatureVersion(ReadRuntimeVersion(home.c_str())), c.feature)
        << c.content << " asked of " << c.home;
  }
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
