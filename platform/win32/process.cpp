// Process services around the launch: locale, COM, common controls and our window module.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "platform/platform.h"
#include "platform/win32/window_module.h"

namespace platform {

void SetDefaultThreadLocale() { SetThreadLocale(GetSystemDefaultLCID()); }

long InitializeCom() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }

// Called whether or not InitializeCom succeeded, as the launch sequence requires.
void UninitializeCom() { CoUninitialize(); }

void InitializeCommonControls() {
  // Makes sure user32 is fully set up for this thread before any window exists.
  DefWindowProcA(nullptr, 0, 0, 0);
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_BAR_CLASSES | ICC_COOL_CLASSES;  // 0x404
  InitCommonControlsEx(&controls);
}

long InitializeWindowModule() { return g_windowModule.Init(GetModuleHandleA(nullptr)); }

void TerminateWindowModule() { g_windowModule.Term(); }

}  // namespace platform
