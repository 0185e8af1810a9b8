// The engine's HTTP client: upload mode (the caller streams a body of preset
// length itself) and body-to-caller mode (the body goes to a stream or to the
// connection's OnDataReceived instead of the document).
#pragma once

#include "common/HttpClientCore.h"

namespace mirvanel::httpupload {

class THTTPSend2 : public HttpClientCore {
public:
  THTTPSend2();
  // UploadMode, BodyToCaller off and no BodyStream. Callers reusing a client
  // call Clear and then Reset before each request.
  void Reset();

  using HttpClientCore::OnUploadBody;
  using HttpClientCore::UploadMode;
  using HttpClientCore::UploadLength;
  using HttpClientCore::BodyToCaller;
  using HttpClientCore::BodyStream;
};

}  // namespace mirvanel::httpupload
