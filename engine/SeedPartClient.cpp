/*
 * Wraps the streaming HTTP client so it fetches one part per request. Get clears the client and
 * sets the range. It then installs a body callback that reports the status and announced length
 * once, before the first block. The callback trims blocks to the announced length and aborts when
 * that length is reached or a handler refuses. After the request, Get works out whether the whole
 * body came. Head reads only the status and the length. After a request that went through, both
 * methods close the socket, so no connection carries over.
 */
#include "engine/SeedPartClient.h"

#include "common/TextHelpers.h"

namespace mirvanel {

SeedPartClient::SeedPartClient() {
  client_.Timeout = kTimeoutMs;
  // One request per connection: a kept connection would leave the body's end
  // to the length alone, and parts come from many hosts anyway.
  client_.KeepAlive = false;
}

// Returns the first Content-Length header's value, digits only. Any other character, more than 18
// digits, or no header at all gives -1. Eighteen digits stay below the int64 limit, so n cannot
// overflow.
std::int64_t SeedPartClient::AnnouncedLength() const {
  for (const std::string& h : client_.Headers) {
    if (!StartsWithNoCase(h, "content-length:")) continue;
    // 15 is the length of "content-length:".
    std::string value = Trim(std::string_view(h).substr(15));
    if (value.empty() || value.size() > 18) return -1;
    std::int64_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

PartReply SeedPartClient::Get(const std::string& url, std::int64_t from, std::int64_t to,
                              const HeaderHandler& onHeaders, const BodyHandler& onBody) {
  PartReply reply;
  client_.Clear();
  client_.BodyToEvent = true;
  client_.BodyToStream = false;
  if (from >= 0 && (from > 0 || to >= 0)) {
    // The client asks "bytes=start-" when the start lies past the end value.
    client_.RangeStart = from;
    // With to < 0, an end of 0 lies below any start above 0, so the request becomes "bytes=from-".
    // For example, from 500 asks for everything from byte 500 on.
    client_.RangeEnd = to >= 0 ? to : 0;
    if (to < 0 && from == 0) client_.RangeStart = client_.RangeEnd = 0;
  }
  bool headersTold = false;
  bool stopped = false;
  bool closed = false;
  // Reports the headers once, on first use. Later calls only say whether a handler has stopped the
  // transfer.
  auto tellHeaders = [&] {
    if (headersTold) return !stopped;
    headersTold = true;
    reply.status = client_.ResultCode;
    reply.contentLength = AnnouncedLength();
    if (onHeaders && !onHeaders(reply.status, reply.contentLength)) stopped = true;
    return !stopped;
  };
  client_.OnBodyData = [&](HttpClientCore&, const std::string& data, bool& abort) {
    if (data.empty()) {
      // The body ended: by the peer's close, or by an error or abort.
      closed = client_.Sock->LastError() == net::NetError::Reset;
      // Called here too, so the status and length are read even for an empty body.
      tellHeaders();
      abort = true;
      return;
    }
    if (!tellHeaders()) {
      abort = true;
      return;
    }
    std::size_t size = data.size();
    // Bytes past the announced length are dropped. With 100 announced, blocks of 60 and 60 pass 60
    // and then 40; the second block reaches 100 and aborts.
    if (reply.contentLength >= 0 && reply.bodyBytes + static_cast<std::int64_t>(size) > reply.contentLength)
      size = static_cast<std::size_t>(reply.contentLength - reply.bodyBytes);
    reply.bodyBytes += static_cast<std::int64_t>(size);
    if (size > 0 && onBody && !onBody(data.data(), size)) stopped = true;
    if (stopped || (reply.contentLength >= 0 && reply.bodyBytes >= reply.contentLength)) abort = true;
  };
  bool ok = client_.HTTPMethod("GET", url);
  client_.OnBodyData = nullptr;
  // A failed request that never reached the body returns an empty reply with status 0.
  if (!ok && !headersTold) return PartReply{};
  // Fills in the status and length when no body callback ran.
  tellHeaders();
  // With a length, complete means exactly that many bytes arrived. Without one, it means the
  // connection ended by reset and no handler stopped it.
  reply.complete = reply.contentLength >= 0 ? reply.bodyBytes == reply.contentLength : closed && !stopped;
  client_.Sock->Close();
  return reply;
}

PartReply SeedPartClient::Head(const std::string& url) {
  PartReply reply;
  client_.Clear();
  client_.BodyToEvent = false;
  // A failed request leaves status 0 and complete false.
  if (!client_.HTTPMethod("HEAD", url)) return reply;
  reply.status = client_.ResultCode;
  reply.contentLength = AnnouncedLength();
  reply.complete = true;
  client_.Sock->Close();
  return reply;
}

}  // namespace mirvanel
