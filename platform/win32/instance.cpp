// The single-instance name on Windows: a named mutex in the session's Local\ namespace decides the
// owner, and the owner listens on a named pipe; both names carry the user's SID.
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

#ifndef PIPE_REJECT_REMOTE_CLIENTS
#define PIPE_REJECT_REMOTE_CLIENTS 0x00000008
#endif

namespace platform {

// A pipe end with the event its overlapped transfers wait on; for the owner's listener also the
// mutex, the stop event and the event that says the pipe is closed. The listener's fields are
// written by the claiming thread before the listener thread starts. Afterwards the listener
// thread alone issues I/O on the pipe and closes it: an overlapped operation writes its result
// into the issuing thread's stack, so it is cancelled and finished by that thread, never cut off
// by a close from another. ReleaseInstanceName only signals `stop` and waits for `closed`.
struct InstanceChannel {
  HANDLE pipe = INVALID_HANDLE_VALUE;
  HANDLE event = nullptr;
  bool serverEnd = false;  // the owner's end of one connection: disconnected, not closed
  HANDLE stop = nullptr;   // the listener's, shared by its connections; null for a later launch
  HANDLE mutex = nullptr;
  HANDLE closed = nullptr;
  std::atomic<bool> released{false};
};

namespace {

// The user's SID as text ("S-1-5-21-..."), or "user" when the token cannot be read.
std::string UserSid() {
  std::string sid = "user";
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sid;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  char* text = nullptr;
  if (size && GetTokenInformation(token, TokenUser, &buffer[0], size, &size) &&
      ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(&buffer[0])->User.Sid, &text)) {
    sid = text;
    LocalFree(text);
  }
  CloseHandle(token);
  return sid;
}

// A name without backslashes, which neither object name may hold after its prefix.
std::string Plain(const char* name) {
  std::string plain = name;
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  return plain;
}

std::string MutexName(const char* name) {
  return "Local\\jlaunch." + UserSid() + "." + Plain(name);
}

// Pipes have no session namespace: the session's number goes into the name.
std::string PipeName(const char* name) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  return "\\\\.\\pipe\\jlaunch." + std::to_string(session) + "." + UserSid() + "." + Plain(name);
}

HANDLE NewEvent(BOOL manualReset) { return CreateEventA(nullptr, manualReset, FALSE, nullptr); }

// One overlapped read or write of up to `size` bytes, waiting at most `timeoutMs`; the bytes
// moved in `done`. The transfer is cancelled when the time runs out.
bool TransferOnce(InstanceChannel* channel, bool write, void* data, DWORD size, long timeoutMs,
                  DWORD& done) {
  OVERLAPPED overlapped = {};
  overlapped.hEvent = channel->event;
  ResetEvent(channel->event);
  done = 0;
  const BOOL finished = write ? WriteFile(channel->pipe, data, size, nullptr, &overlapped)
                              : ReadFile(channel->pipe, data, size, nullptr, &overlapped);
  if (!finished) {
    if (GetLastError() != ERROR_IO_PENDING) return false;
    HANDLE events[2] = {channel->event, channel->stop};
    if (WaitForMultipleObjects(channel->stop ? 2 : 1, events, FALSE,
                               static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
      // Cancelled and finished here, while `overlapped` still exists.
      CancelIo(channel->pipe);
      GetOverlappedResult(channel->pipe, &overlapped, &done, TRUE);
      return false;
    }
  }
  return GetOverlappedResult(channel->pipe, &overlapped, &done, FALSE) && done > 0;
}

bool Transfer(InstanceChannel* channel, bool write, void* data, size_t size, long timeoutMs) {
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(timeoutMs);
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const long left = static_cast<long>(deadline - GetTickCount());
    if (left <= 0) return false;
    const DWORD chunk = size > 0x10000 ? 0x10000 : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!TransferOnce(channel, write, p, chunk, left, done)) return false;
    p += done;
    size -= done;
  }
  return true;
}

}  // namespace

InstanceClaim ClaimInstanceName(const char* name, InstanceChannel*& listener) {
  // Created or opened in one step, so that of two launches at once exactly one creates it; the
  // system destroys it with its owner's last handle, so a killed owner leaves nothing behind.
  HANDLE mutex = CreateMutexA(nullptr, FALSE, MutexName(name).c_str());
  if (!mutex)
    return GetLastError() == ERROR_ACCESS_DENIED ? InstanceClaim::kTaken : InstanceClaim::kFailed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return InstanceClaim::kTaken;
  }
  // The first instance of the pipe, so that nobody else listens under the name.
  HANDLE pipe =
      CreateNamedPipeA(PipeName(name).c_str(),
                       PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                       1, 4096, 4096, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    CloseHandle(mutex);
    return InstanceClaim::kFailed;
  }
  // Lives until the process ends: the listener thread holds it.
  listener = new InstanceChannel;
  listener->pipe = pipe;
  listener->event = NewEvent(TRUE);
  listener->mutex = mutex;
  listener->stop = NewEvent(TRUE);
  listener->closed = NewEvent(TRUE);
  return InstanceClaim::kOwner;
}

namespace {

// The listener thread's end of the name: the pipe closed (its I/O finished first), then told.
InstanceChannel* ClosePipe(InstanceChannel* listener) {
  CloseHandle(listener->pipe);
  SetEvent(listener->closed);
  return nullptr;
}

}  // namespace

InstanceChannel* AcceptInstanceConnection(InstanceChannel* listener) {
  if (listener->released) return ClosePipe(listener);
  OVERLAPPED overlapped = {};
  overlapped.hEvent = listener->event;
  ResetEvent(listener->event);
  if (!ConnectNamedPipe(listener->pipe, &overlapped)) {
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
      HANDLE events[2] = {listener->event, listener->stop};
      DWORD ignored = 0;
      if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIo(listener->pipe);
        GetOverlappedResult(listener->pipe, &overlapped, &ignored, TRUE);
        return ClosePipe(listener);
      }
      if (!GetOverlappedResult(listener->pipe, &overlapped, &ignored, FALSE)) {
        return listener->released ? ClosePipe(listener) : nullptr;
      }
    } else if (error != ERROR_PIPE_CONNECTED) {
      return listener->released ? ClosePipe(listener) : nullptr;
    }
  }
  if (listener->released) return ClosePipe(listener);
  // The one pipe instance serves one later launch at a time; the others find it busy and try
  // again.
  InstanceChannel* channel = new InstanceChannel;
  channel->pipe = listener->pipe;
  channel->event = NewEvent(TRUE);
  channel->serverEnd = true;
  channel->stop = listener->stop;
  return channel;
}

InstanceChannel* ConnectInstance(const char* name) {
  HANDLE pipe =
      CreateFileA(PipeName(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) return nullptr;
  InstanceChannel* channel = new InstanceChannel;
  channel->pipe = pipe;
  channel->event = NewEvent(TRUE);
  return channel;
}

bool WriteChannel(InstanceChannel* channel, const void* data, size_t size, long timeoutMs) {
  return Transfer(channel, true, const_cast<void*>(data), size, timeoutMs);
}

bool ReadChannel(InstanceChannel* channel, void* data, size_t size, long timeoutMs) {
  return Transfer(channel, false, data, size, timeoutMs);
}

void CloseChannel(InstanceChannel* channel) {
  if (!channel) return;
  if (channel->serverEnd) {
    // Disconnecting drops what the other end has not read yet: the owner waits (briefly) for the
    // later launch to close its end first, after it has read the answer. Once the name is
    // released the pipe is the listener thread's to close, at its next accept.
    char ignored = 0;
    Transfer(channel, false, &ignored, 1, 2000);
    if (WaitForSingleObject(channel->stop, 0) != WAIT_OBJECT_0) DisconnectNamedPipe(channel->pipe);
  } else {
    CloseHandle(channel->pipe);
  }
  CloseHandle(channel->event);
  delete channel;
}

void ReleaseInstanceName(InstanceChannel* listener) {
  if (listener->released.exchange(true)) return;
  // The mutex goes at once; the pipe is closed by the listener thread, woken by the stop event,
  // and the new process needs it gone to create the pipe's first instance: it is waited for, a
  // little, since a listener thread that has failed no longer answers.
  SetEvent(listener->stop);
  CloseHandle(listener->mutex);
  WaitForSingleObject(listener->closed, 2000);
}

}  // namespace platform
