// The seed server's HTTP client: upload mode, body-to-event (every received
// packet to OnBodyData, which may abort) and body-to-stream. It has no Reset:
// its caller sets the switches before each request.
#pragma once

#include "common/HttpClientCore.h"

namespace mirvanel::httpstream {

class THTTPSend2 : public HttpClientCore {
public:
  THTTPSend2();

  using HttpClientCore::OnUploadBody;
  using HttpClientCore::OnBodyData;
  using HttpClientCore::UploadMode;
  using HttpClientCore::UploadLength;
  using HttpClientCore::BodyToStream;
  using HttpClientCore::BodyToEvent;
  using HttpClientCore::BodyStream;
};

}  // namespace mirvanel::httpstream
