// What the rest of the POSIX side needs of its window layer, without the X11 headers.
#pragma once

#include "platform/platform.h"

namespace platform {
namespace posix {

// Repaints splash windows that the display has asked to be redrawn, without waiting. Called while
// a dialog keeps the launcher's thread busy, since no other code reads the window's events then.
void DispatchPendingWindowEvents();

// Takes the window off the screen for good, from any thread, returning once it is off (or a short
// bound has passed): a dialog that cannot be made transient for it would open beneath it. While
// a window thread owns the window, that thread does it at its next turn.
void WithdrawWindow(WindowHandle window);

}  // namespace posix
}  // namespace platform
