// Error reports in these tests go to standard error only: with no display, no dialog is started.
#include <stdlib.h>

namespace {
const int kNoDisplay = (unsetenv("DISPLAY"), unsetenv("WAYLAND_DISPLAY"), 0);
}  // namespace
