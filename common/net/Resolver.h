// Name resolution that a socket's abort ends at once. getaddrinfo has no way
// out while a name server stalls, so each lookup runs on a thread of its own;
// a caller that gives up (abort or time-out) leaves it behind, and the thread
// frees the answer when it comes.
#pragma once

#include <atomic>
#include <string>

#include "common/net/TcpSocket.h"

struct addrinfo;

namespace mirvanel::net {

// getaddrinfo's shape, so tests can put a resolver of their own in its place.
using ResolveFunction = int (*)(const char* host, const char* port, const addrinfo* hints, addrinfo** result);

class Resolver {
public:
  // Every later lookup of a name (not of an address literal) goes to f;
  // nullptr restores getaddrinfo.
  static void SetFunctionForTests(ResolveFunction f);

  // Addresses for host and port (freeaddrinfo them), or null with why set
  // (Resolve, Timeout or Aborted) and text saying what failed. Waits at most
  // timeoutMs (< 0: no limit) and ends when wakeFd becomes readable or
  // aborted is set.
  static addrinfo* Lookup(const std::string& host, const std::string& port, const addrinfo& hints, int timeoutMs,
                          int wakeFd, const std::atomic<bool>& aborted, NetError& why, std::string& text);
};

}  // namespace mirvanel::net
