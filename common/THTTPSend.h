// The update library's HTTP client: no upload mode and no events, and a switch
// that sends Content-Length only when there is a body.
#pragma once

#include "common/HttpClientCore.h"

namespace mirvanel {

class THTTPSend : public HttpClientCore {
public:
  THTTPSend();

  using HttpClientCore::LengthOnlyWithBody;
};

}  // namespace mirvanel
