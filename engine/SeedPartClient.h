// Fetches one stored part and hands its body on block by block, so the seed
// server and the seed download stream a part without holding it. Built on
// the streaming HTTP client; adds the announced length and whether the whole
// body came.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "common/httpstream/THTTPSend2.h"

namespace mirvanel {

struct PartReply {
  int status = 0;                  // 0: no reply
  std::int64_t contentLength = -1; // -1: not announced
  std::int64_t bodyBytes = 0;      // bytes handed to the body handler
  bool complete = false;           // the whole announced body arrived (or, unannounced, the peer closed)
};

class SeedPartClient {
public:
  // Told the status and announced length before any body; false ends the
  // transfer there (to learn a part's size without its bytes).
  using HeaderHandler = std::function<bool(int status, std::int64_t contentLength)>;
  // Every received block; false stops the transfer.
  using BodyHandler = std::function<bool(const char* data, std::size_t size)>;

  static constexpr int kTimeoutMs = 120000;

  SeedPartClient();

  // GET url; with from >= 0 asks for bytes from..to (to < 0: to the end).
  PartReply Get(const std::string& url, std::int64_t from, std::int64_t to, const HeaderHandler& onHeaders,
                const BodyHandler& onBody);
  PartReply Head(const std::string& url);

  // From any thread: ends the transfer in progress and every later one.
  void Abort() { client_.Abort(); }

private:
  std::int64_t AnnouncedLength() const;
  httpstream::THTTPSend2 client_;
};

}  // namespace mirvanel
