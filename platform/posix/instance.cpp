// The single-instance name on POSIX systems: a lock file and a Unix socket in $XDG_RUNTIME_DIR, or,
// without that folder, an abstract socket with the uid in its name.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/window.h"

namespace platform {

// A socket; for the owner's listener also the lock that makes it the owner and the socket's path.
// The listener's fields are written by the claiming thread before the listener thread starts,
// and afterwards only ReleaseInstanceName touches them, once.
struct InstanceChannel {
  int socket = -1;
  int lock = -1;
  std::string path;  // empty for an abstract socket
  std::atomic<bool> released{false};
};

namespace {

// Where the name lives: the socket address, and the lock file's path (empty for an abstract
// socket, whose name the kernel frees with its last descriptor, so it needs no lock).
struct Place {
  sockaddr_un address;
  socklen_t length = 0;
  std::string lockPath;
};

// A name as a file name: bytes other than letters, digits, '.', '-' and '_' are written as %XX,
// so that no name reaches outside the folder; one too long for a socket address is hashed.
std::string SafeName(const char* name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string safe;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
        c == '-' || c == '_') {
      safe += static_cast<char>(c);
    } else {
      safe += '%';
      safe += kDigits[c >> 4];
      safe += kDigits[c & 15];
    }
  }
  if (safe.size() > 64) {
    unsigned long long hash = 1469598103934665603ULL;  // FNV-1a
    for (const char* p = name; *p; ++p) {
      hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    }
    safe = safe.substr(0, 40) + "-";
    for (int shift = 60; shift >= 0; shift -= 4) safe += kDigits[(hash >> shift) & 15];
  }
  return safe;
}

bool MakePlace(const char* name, Place& place) {
  std::memset(&place.address, 0, sizeof place.address);
  place.address.sun_family = AF_UNIX;
  const std::string safe = SafeName(name);
  const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (runtimeFolder && *runtimeFolder) {
    path = std::string(runtimeFolder) + "/jlaunch-" + safe + ".socket";
    place.lockPath = std::string(runtimeFolder) + "/jlaunch-" + safe + ".lock";
    if (path.size() >= sizeof place.address.sun_path) return false;
    std::memcpy(place.address.sun_path, path.data(), path.size());
  } else {
    // The abstract namespace is shared by every user of the network namespace: the uid keeps
    // their names apart.
    path = std::string(1, '\0') + "jlaunch." + std::to_string(getuid()) + "." + safe;
    if (path.size() > sizeof place.address.sun_path) return false;
    std::memcpy(place.address.sun_path, path.data(), path.size());
  }
  place.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() +
                                        (place.lockPath.empty() ? 0 : 1));
  return true;
}

int NewSocket() { return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Waits until the socket can be read or written, up to `deadline`; false at the deadline.
bool WaitReady(int socket, short events, long deadline) {
  for (;;) {
    const long left = deadline - MonotonicMilliseconds();
    if (left <= 0) return false;
    pollfd entry = {socket, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// Whether the process at the other end runs as this user: an abstract name can be taken by anyone.
bool PeerIsThisUser(int socket) {
  ucred credentials;
  socklen_t size = sizeof credentials;
  if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == getuid();
}

}  // namespace

InstanceClaim ClaimInstanceName(const char* name, InstanceChannel*& listener) {
  Place place;
  if (!MakePlace(name, place)) return InstanceClaim::kFailed;
  int lock = -1;
  if (!place.lockPath.empty()) {
    // The lock decides ownership: the kernel frees it when its holder ends, however it ends, so a
    // socket file left behind by a killed owner is stale exactly when the lock can be had.
    lock = open(place.lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return InstanceClaim::kFailed;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
      const bool taken = errno == EWOULDBLOCK;
      close(lock);
      return taken ? InstanceClaim::kTaken : InstanceClaim::kFailed;
    }
    unlink(place.address.sun_path);
  }
  const int server = NewSocket();
  if (server < 0) {
    if (lock >= 0) close(lock);
    return InstanceClaim::kFailed;
  }
  if (bind(server, reinterpret_cast<sockaddr*>(&place.address), place.length) != 0) {
    const bool taken = lock < 0 && errno == EADDRINUSE;
    close(server);
    if (lock >= 0) close(lock);
    return taken ? InstanceClaim::kTaken : InstanceClaim::kFailed;
  }
  if (listen(server, 16) != 0) {
    close(server);
    if (lock >= 0) close(lock);
    return InstanceClaim::kFailed;
  }
  // Lives until the process ends: the listener thread holds it.
  listener = new InstanceChannel;
  listener->socket = server;
  listener->lock = lock;
  if (lock >= 0) listener->path = place.address.sun_path;
  return InstanceClaim::kOwner;
}

InstanceChannel* AcceptInstanceConnection(InstanceChannel* listener) {
  for (;;) {
    if (listener->released) return nullptr;
    const int client = accept4(listener->socket, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) {
      if (listener->released) {
        close(client);
        return nullptr;
      }
      InstanceChannel* channel = new InstanceChannel;
      channel->socket = client;
      return channel;
    }
    if (errno != EINTR && errno != ECONNABORTED) return nullptr;
  }
}

InstanceChannel* ConnectInstance(const char* name) {
  Place place;
  if (!MakePlace(name, place)) return nullptr;
  const int client = NewSocket();
  if (client < 0) return nullptr;
  if (connect(client, reinterpret_cast<sockaddr*>(&place.address), place.length) != 0 ||
      !PeerIsThisUser(client)) {
    close(client);
    return nullptr;
  }
  InstanceChannel* channel = new InstanceChannel;
  channel->socket = client;
  return channel;
}

bool WriteChannel(InstanceChannel* channel, const void* data, size_t size, long timeoutMs) {
  const long deadline = MonotonicMilliseconds() + timeoutMs;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (!WaitReady(channel->socket, POLLOUT, deadline)) return false;
    const ssize_t written = send(channel->socket, p, size, MSG_NOSIGNAL);
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool ReadChannel(InstanceChannel* channel, void* data, size_t size, long timeoutMs) {
  const long deadline = MonotonicMilliseconds() + timeoutMs;
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (!WaitReady(channel->socket, POLLIN, deadline)) return false;
    const ssize_t got = recv(channel->socket, p, size, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

void CloseChannel(InstanceChannel* channel) {
  if (!channel) return;
  close(channel->socket);
  delete channel;
}

void ReleaseInstanceName(InstanceChannel* listener) {
  if (listener->released.exchange(true)) return;
  // The path first, then the lock: a new owner that gets the lock never finds our socket file.
  // shutdown wakes the listener thread's accept; the descriptor is closed so that an abstract
  // name is free at once (the thread, woken, never uses it again).
  if (!listener->path.empty()) unlink(listener->path.c_str());
  if (listener->lock >= 0) close(listener->lock);
  shutdown(listener->socket, SHUT_RDWR);
  close(listener->socket);
}

}  // namespace platform
