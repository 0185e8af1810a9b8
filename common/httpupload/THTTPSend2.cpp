/*
 * Upload-variant client; construction turns the switches off, and Reset does so again without
 * clearing.
 */
#include "common/httpupload/THTTPSend2.h"

namespace mirvanel::httpupload {

THTTPSend2::THTTPSend2() : HttpClientCore(Variant::Upload) { Reset(); }

void THTTPSend2::Reset() {
  UploadMode = false;
  BodyToCaller = false;
  BodyStream = nullptr;
}

}  // namespace mirvanel::httpupload
