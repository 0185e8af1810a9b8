// The raw HTTP log of one XML-RPC call, which a job sends to the main window
// (message 2034) when c_enablelog is on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirvanel {

inline constexpr std::size_t kRawLogReplyMax = 2000;

struct RawHttpLogInfo {
  std::string request;  // the request text; its method name is logged
  std::int64_t elapsedMs = 0;
  std::int32_t status = 0;
  std::string statusText;
  std::int32_t lastError = 0;
  std::string lastErrorText;
  std::int64_t documentSize = 0;      // reply size in bytes
  std::vector<std::string> headers;   // response header lines
  std::string reply;
};

// Lines joined by CR LF: method name, time, result, socket error, size, the
// response headers and the reply cut to its first 2000 bytes (never inside a
// UTF-8 character).
std::string BuildRawHttpLog(const RawHttpLogInfo& info);

}  // namespace mirvanel
