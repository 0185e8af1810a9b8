// The media plug-in's HTTP client: upload mode, OnHeadersReceived before any
// body is read, and body-to-caller mode.
#pragma once

#include "common/HttpClientCore.h"

namespace mirvanel::httpmedia {

class THTTPSend2 : public HttpClientCore {
public:
  THTTPSend2();
  // Clear, then UploadMode, BodyToCaller off and no BodyStream.
  void Reset();

  using HttpClientCore::OnUploadBody;
  using HttpClientCore::OnHeadersReceived;
  using HttpClientCore::UploadMode;
  using HttpClientCore::UploadLength;
  using HttpClientCore::BodyToCaller;
  using HttpClientCore::BodyStream;
};

}  // namespace mirvanel::httpmedia
