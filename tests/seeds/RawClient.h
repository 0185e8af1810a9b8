// Talks to a server through a bare socket, so a test sees every byte of the
// answer, headers in their order included.
#pragma once

#include <string>
#include <vector>

namespace mirvanel::test {

struct RawReply {
  std::string raw;  // everything received until the server closed
  std::string statusLine;
  std::vector<std::string> headers;  // in order
  std::string body;
  std::string Header(const std::string& name) const;  // value of the first header of that name
  std::vector<std::string> HeaderNames() const;
};

// Sends request to 127.0.0.1:port from sourceAddress and reads until the
// server closes (at most timeoutMs between bytes).
RawReply RawRequest(int port, const std::string& request, const std::string& sourceAddress = "127.0.0.1",
                    int timeoutMs = 20000);

// A bare connection to 127.0.0.1:port (the caller closes it), or -1.
int ConnectLoopback(int port);

// Whether a connection to 127.0.0.1:port is accepted.
bool PortTaken(int port);

// A free loopback port: bound, read and released.
int FreePort();

}  // namespace mirvanel::test
