// The update library's HTTP client: no upload mode and no events, a switch
// that sends Content-Length only when there is a body, and a body that can go
// to a stream (BodyToCaller with BodyStream) instead of memory.
#pragma once

#include "common/HttpClientCore.h"

namespace mirvanel {

class THTTPSend : public HttpClientCore {
public:
  THTTPSend();

  using HttpClientCore::LengthOnlyWithBody;
  using HttpClientCore::BodyToCaller;
  using HttpClientCore::BodyStream;
};

}  // namespace mirvanel
