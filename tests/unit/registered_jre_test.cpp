// Tests of the installed-runtime search: listing, bounds, preferences and the choice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jre/jre_location.h"
#include "jre/registered_jre.h"
#include "launcher/java_launcher.h"
#include "platform/posix/internal.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace {

// Tests the search for installed Java runtimes at two levels. ChooseJreHome and SortJreEntries are
// fed candidate lists built from version strings. The RegisteredRuntimes fixture writes runtime
// folders (a release file and optionally a JVM library) under temporary folders, installs these as
// the platform::posix runtime roots, and drives CJavaLauncher::FindRegisteredJre and
// RegisteredRuntimeList through them. The fixture restores the previous roots after each test,
// because the roots are shared global state.
CJreEntryArray Candidates(const std::vector<std::string>& names) {
  CJreEntryArray entries;
  for (const std::string& name : names) {
    entries.push_back({ParseVersion(name.c_str(), kMinimumFill), (name + "/").c_str()});
  }
  return entries;
}

// Splits a ';'-separated list into the preference array that ChooseJreHome and the launcher take.
CStringArray Preferred(const char* text) {
  CStringArray pieces;
  SplitString(pieces, text, ";");
  return pieces;
}

TEST(ChooseJreHome, PrefersTheFirstMatchingPreferredVersion) {
  struct Case {
    std::vector<std::string> candidates;
    const char* preferred;
    const char* expected;  // null: no choice
    const char* why;
  } cases[] = {
      {{"1.6", "1.6.0_20"}, "", "1.6.0_20/", "highest without preferences"},
      {{"1.5", "1.5.0"}, "", "1.5/", "equal versions keep listing order"},
      {{"1.5.0", "1.5"}, "", "1.5.0/", "equal versions keep listing order, reversed"},
      {{"1.5.0_11", "1.5.0_22"}, "1.5", "1.5.0_22/", "highest of the preferred family"},
      {{"1.6.0_1", "1.5.0_1"}, "1.5;1.6", "1.5.0_1/", "list order decides, not versions"},
      {{"1.6.0_1", "1.5.0_1"}, "1.4;1.6", "1.6.0_1/", "unmatched entries are passed over"},
      {{"1.6.0_1", "1.5.0_1"}, "1.4", "1.6.0_1/", "no match: highest"},
      {{"1.6", "no digits"}, "", "no digits/", "an empty preference matches an all-zero version"},
      {{"17.0.15", "25.0.3", "11.0.2"}, "11;17", "11.0.2/", "modern versions"},
      {{}, "", nullptr, "no candidates"},
  };
  for (const auto& c : cases) {
    CJreEntryArray candidates = Candidates(c.candidates);
    // The "untouched" text shows whether ChooseJreHome leaves home as it was when it chooses
    // nothing.
    CString home("untouched");
    const bool chosen = ChooseJreHome(candidates, Preferred(c.preferred), home);
    EXPECT_EQ(chosen, c.expected != nullptr) << c.why;
    EXPECT_STREQ(home.GetString(), c.expected ? c.expected : "untouched") << c.why;
  }
}

TEST(SortJreEntries, IsDescendingAndStable) {
  CJreEntryArray entries = Candidates({"1.4", "1.6", "1.5.0", "1.6.0", "1.5", "1.10"});
  SortJreEntries(entries);
  std::vector<std::string> order;
  for (const JreEntry& e : entries) order.emplace_back(e.home.GetString());
  // Versions compare numerically, so 1.10 comes before 1.6; 1.6 and 1.6.0 compare equal and keep
  // their input order.
  EXPECT_EQ(order, (std::vector<std::string>{"1.10/", "1.6/", "1.6.0/", "1.5.0/", "1.5/", "1.4/"}));
}

// Installed runtimes laid out as folders with `release` files, the way the system's JVM folders
// hold them; a fixture library file stands in for the JVM.
class RegisteredRuntimes : public ::testing::Test {
 protected:
  // Points the search at the temporary root alone, after saving the previous roots so TearDown can
  // put them back.
  void SetUp() override {
    saved_ = platform::posix::RuntimeRoots();
    platform::posix::SetRuntimeRoots({root_.path()});
  }
  void TearDown() override { platform::posix::SetRuntimeRoots(saved_); }

  // A runtime counts as usable only if the library file exists; an empty file is enough, since
  // only its presence is checked.
  void Install(const std::string& folder, const std::string& version, bool withJvm = true,
               const std::string& library = "lib/server/libjvm.so") {
    root_.Write(folder + "/release", "JAVA_VERSION=\"" + version + "\"\n");
    if (withJvm) root_.Write(folder + "/" + library, "");
  }

  // Returns the chosen home relative to the root with its trailing slash, or "none" when nothing
  // qualifies.
  std::string Choose(const char* min, const char* max, const char* preferred) {
    CJavaLauncher launcher;
    launcher.minVersion = ParseMinimumVersion(min);
    launcher.maxVersion = ParseMaximumVersion(max);
    SplitString(launcher.preferredVersions, preferred, ";");
    CString home;
    if (!launcher.FindRegisteredJre(home)) return "none";
    // The +1 drops the separator that follows the root path.
    return std::string(home.GetString()).substr(root_.path().size() + 1);
  }

  TempFolder root_;

 private:
  std::vector<std::string> saved_;
};

TEST_F(RegisteredRuntimes, FiltersByRangeAndChoosesByPreference) {
  Install("a-jdk-11", "11.0.2");
  Install("b-jdk-17", "17.0.15");
  Install("c-jdk-21", "21.0.1");
  // This is the highest version present, but it has no JVM, so the first case expects c-jdk-21
  // instead.
  Install("d-jdk-25-broken", "25.0.3", /*withJvm=*/false);
  Install("e-jdk-8", "1.8.0_412", true, "lib/amd64/server/libjvm.so");
  struct Case {
    const char* min;
    const char* max;
    const char* preferred;
    const char* expected;
    const char* why;
  } cases[] = {
      {"", "", "", "c-jdk-21/", "no bounds: highest usable; a home without a JVM does not count"},
      {"11", "17", "", "b-jdk-17/", "maximum 17 is 17.65535.65535.65535"},
      {"17.0.15", "17.0.15", "", "b-jdk-17/", "bounds are inclusive"},
      {"any", "any", "11;17", "a-jdk-11/", "first preferred version that matches"},
      {"12", "", "11", "c-jdk-21/", "a preferred version out of range is passed over"},
      {"1.8", "1.8", "", "e-jdk-8/", "Java 8's library layout"},
      {"22", "", "", "none", "nothing in range"},
      {"", "abc", "", "c-jdk-21/", "a digitless maximum sets no upper bound"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Choose(c.min, c.max, c.preferred), c.expected) << c.why;
  }
}

// A JDK 8 keeps its `release` file at the top and its JVM in jre/: it is a runtime whose home is
// that jre/ folder, weighed against the others by its version.
TEST_F(RegisteredRuntimes, AJdk8IsARuntimeHomedInItsJreFolder) {
  const std::string jdk8Jvm = "jre/lib/amd64/server/libjvm.so";
  struct Case {
    std::vector<std::vector<std::string>> installed;  // folder, version, JVM library or ""
    const char* min;
    const char* expected;
    const char* why;
  } cases[] = {
      {{{"jdk8", "1.8.0_412", jdk8Jvm}}, "", "jdk8/jre/", "the only runtime is a JDK 8"},
      {{{"a-jre8", "1.8.0_300", "lib/amd64/server/libjvm.so"}, {"b-jdk8", "1.8.0_412", jdk8Jvm}},
       "",
       "b-jdk8/jre/",
       "a JDK 8 of a higher version beats a JRE 8"},
      {{{"a-jre8", "1.8.0_500", "lib/amd64/server/libjvm.so"}, {"b-jdk8", "1.8.0_412", jdk8Jvm}},
       "",
       "a-jre8/",
       "and a higher JRE 8 beats it"},
      {{{"jdk8", "1.8.0_412", jdk8Jvm}}, "11", "none", "its version still counts for the range"},
      {{{"jdk8", "1.8.0_412", "jre/lib/amd64/libjava.so"}}, "", "none", "a jre/ without a JVM"},
      {{{"jdk8", "1.8.0_412", "lib/server/libjvm.so"},
        {"jdk8x", "1.8.0_1", "jre/lib/server/libjvm.so"}},
       "",
       "jdk8/",
       "a folder with its own JVM keeps its own home"},
  };
  for (const auto& c : cases) {
    // The root is emptied before each case, so a case sees only its own runtimes.
    std::filesystem::remove_all(root_.path());
    std::filesystem::create_directories(root_.path());
    for (const auto& runtime : c.installed) {
      Install(runtime[0], runtime[1], true, runtime[2]);
    }
    // With no maximum and no preferences, the highest usable runtime at or above min is chosen.
    EXPECT_EQ(Choose(c.min, "", ""), c.expected) << c.why;
  }
}

TEST_F(RegisteredRuntimes, ListsAFolderReachedThroughLinksOnce) {
  Install("jdk-17-real", "17.0.15");
  // The link's target is itself listed in the same root.
  std::filesystem::create_directory_symlink(root_ / "jdk-17-real", root_ / "a-link-to-17");
  Install("jdk-17-other", "17.0.15");
  platform::RegisteredRuntimeList list(0);
  std::vector<std::string> names;
  for (int i = 0; i < list.Names().GetSize(); ++i) {
    CString home;
    ASSERT_TRUE(list.ReadHome(i, home));
    names.push_back(std::string(home.GetString()).substr(root_.path().size() + 1));
  }
  // The link is not listed, because its target already appears under its own name.
  EXPECT_EQ(names, (std::vector<std::string>{"jdk-17-other", "jdk-17-real"}));
  // Equal versions keep that listing order, so the first listed wins the tie.
  EXPECT_EQ(Choose("", "", ""), "jdk-17-other/");
}

// The system has several JVM folders; a runtime linked from more than one of them, or linked
// twice from one, is listed once: where the folder itself is listed, else under the first link
// in the order of the JVM folders and then of the names.
TEST_F(RegisteredRuntimes, ListsEachFolderOnceAcrossJvmFolders) {
  TempFolder second;
  TempFolder elsewhere;
  Install("jdk-17", "17.0.15");
  elsewhere.Write("jdk-21/release", "JAVA_VERSION=\"21.0.1\"\n");
  elsewhere.Write("jdk-21/lib/server/libjvm.so", "");
  namespace fs = std::filesystem;
  fs::create_directory_symlink(root_ / "jdk-17", second / "a-17");  // listed in the first
  // Three links lead to one folder outside both roots: two in the first root and one in the
  // second.
  fs::create_directory_symlink(elsewhere / "jdk-21", root_ / "z-21");
  fs::create_directory_symlink(elsewhere / "jdk-21", root_ / "m-21");   // first link by name
  fs::create_directory_symlink(elsewhere / "jdk-21", second / "b-21");  // a later JVM folder
  // This runtime has no JVM library, yet it still appears in the list, so the list does not check
  // for a JVM.
  second.Write("jdk-11/release", "JAVA_VERSION=\"11.0.2\"\n");
  platform::posix::SetRuntimeRoots({root_.path(), second.path()});
  platform::RegisteredRuntimeList list(0);
  std::vector<std::string> homes;
  for (int i = 0; i < list.Names().GetSize(); ++i) {
    CString home;
    ASSERT_TRUE(list.ReadHome(i, home));
    // Names()[i] is the version read for the i-th home.
    homes.push_back(std::string(home.GetString()) + " " + list.Names()[i].GetString());
  }
  // jdk-17 is listed where it lies, so the second root's a-17 link is dropped; jdk-21 appears
  // once, under m-21, which sorts before z-21.
  EXPECT_EQ(homes, (std::vector<std::string>{root_ / "jdk-17 17.0.15", root_ / "m-21 21.0.1",
                                             second / "jdk-11 11.0.2"}));
}

}  // namespace
