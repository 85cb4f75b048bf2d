// The unit tests' main: error reports made by the code under test go to standard error only,
// since with no display the POSIX side starts no dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

class NoDisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new NoDisplayEnvironment);
  return RUN_ALL_TESTS();
}
