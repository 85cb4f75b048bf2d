// The process-wide state of our small windowing layer: the module that window classes are
// registered for, and the object whose window is being created, so that the window procedure can
// bind the first messages of a new window to it. One instance lives for the whole process; it is
// initialised and terminated around the launch.
#pragma once

#include <windows.h>

class CWindowModule {
 public:
  CWindowModule() = default;
  ~CWindowModule() { Term(); }
  CWindowModule(const CWindowModule&) = delete;
  CWindowModule& operator=(const CWindowModule&) = delete;

  // S_OK, or E_OUTOFMEMORY when the state cannot be allocated. Calling it again keeps the state.
  HRESULT Init(HINSTANCE instance);
  // Harmless when Init failed or never ran.
  void Term();
  bool IsInitialized() const { return state_ != nullptr; }

  // The module given to Init; null when not initialised.
  HINSTANCE GetModuleInstance() const;

  // Hands an object to the window procedure across CreateWindowEx: set before the call, taken
  // (and cleared) by the procedure on the new window's first message.
  void SetCreatingObject(void* object);
  void* TakeCreatingObject();

 private:
  struct State {
    HINSTANCE instance;
    CRITICAL_SECTION lock;
    void* creating;
  };
  State* state_ = nullptr;
};

extern CWindowModule g_windowModule;
