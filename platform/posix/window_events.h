// What the rest of the POSIX side needs of its window layer, without the X11 headers.
#pragma once

namespace platform {
namespace posix {

// Repaints splash windows that the display has asked to be redrawn, without waiting. Called while
// a dialog keeps the launcher's thread busy, since no other code reads the window's events then.
void DispatchPendingWindowEvents();

}  // namespace posix
}  // namespace platform
