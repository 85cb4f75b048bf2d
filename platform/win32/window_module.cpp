/*
 * Keeps the process-wide window state in one heap block that holds the module instance and the
 * object awaiting its new window's first message. Until Init succeeds, and again after Term, every
 * other method does nothing or returns null. A critical section guards the handover between the
 * setter and the taker.
 */
#include "platform/win32/window_module.h"

#include <new>

CWindowModule g_windowModule;

HRESULT CWindowModule::Init(HINSTANCE instance) {
  if (state_) return S_OK;
  State* state = new (std::nothrow) State;
  if (!state) return E_OUTOFMEMORY;
  state->instance = instance;
  state->creating = nullptr;
  InitializeCriticalSection(&state->lock);
  state_ = state;
  return S_OK;
}

void CWindowModule::Term() {
  if (!state_) return;
  DeleteCriticalSection(&state_->lock);
  delete state_;
  state_ = nullptr;
}

HINSTANCE CWindowModule::GetModuleInstance() const { return state_ ? state_->instance : nullptr; }

void CWindowModule::SetCreatingObject(void* object) {
  if (!state_) return;
  EnterCriticalSection(&state_->lock);
  state_->creating = object;
  LeaveCriticalSection(&state_->lock);
}

void* CWindowModule::TakeCreatingObject() {
  if (!state_) return nullptr;
  EnterCriticalSection(&state_->lock);
  void* object = state_->creating;
  state_->creating = nullptr;
  LeaveCriticalSection(&state_->lock);
  return object;
}
