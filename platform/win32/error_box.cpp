// Error reports as message boxes.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

void ShowErrorBox(WindowHandle owner, const CString& text) {
  // No caption: the system's default one shows.
  MessageBoxA(static_cast<HWND>(owner), text.GetString(), nullptr, MB_ICONERROR);
}

}  // namespace platform
