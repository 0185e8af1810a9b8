// Parts fetched over the job's own HTTP client: GET with the body handed to
// the caller as it arrives (never kept in memory), HEAD for a part's size.
#pragma once

#include <functional>
#include <string>

#include "common/httpupload/THTTPSend2.h"
#include "engine/PartDownload.h"

namespace mirvanel {

class HttpPartSource {
public:
  // resolve: the frame's attachment-address lookup on the same client.
  using Resolve = std::function<bool(std::string& address)>;
  HttpPartSource(httpupload::THTTPSend2& client, Resolve resolve)
      : client_(client), resolve_(std::move(resolve)) {}

  PartSource::Reply Get(const std::string& address, const PartSource::Body& body);
  std::int64_t HeadLength(const std::string& address);
  bool ResolveAttachmentUrl(std::string& address) { return resolve_ && resolve_(address); }

private:
  httpupload::THTTPSend2& client_;
  Resolve resolve_;
};

}  // namespace mirvanel
