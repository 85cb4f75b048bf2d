// The pure rules of the X11 window layer, kept apart from the X calls so that tests can feed them:
// which rectangle a splash is centred on, and the resolution the desktop asks for.
#pragma once

#include <vector>

#include "platform/window.h"

namespace platform {
namespace posix {

struct Monitor {
  WindowRect rect;
  bool primary;
};

// RandR's primary monitor; else its first (which the server also lists first as a Xinerama
// screen); else, without RandR, the first Xinerama screen; else the whole X screen.
WindowRect ChoosePrimaryArea(const std::vector<Monitor>& randr,
                             const std::vector<WindowRect>& xinerama, const WindowRect& screen);

// The "Xft.dpi" value of an X resource text (the RESOURCE_MANAGER property, one "name:\tvalue"
// line per resource), rounded; 0 when it is absent or not a positive number.
int ParseXftDpi(const char* resources);

}  // namespace posix
}  // namespace platform
