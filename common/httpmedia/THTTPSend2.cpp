/*
 * Media-variant client; its Reset also clears the core before turning the body switches off.
 */
#include "common/httpmedia/THTTPSend2.h"

namespace mirvanel::httpmedia {

THTTPSend2::THTTPSend2() : HttpClientCore(Variant::Media) { Reset(); }

void THTTPSend2::Reset() {
  Clear();
  UploadMode = false;
  BodyToCaller = false;
  BodyStream = nullptr;
}

}  // namespace mirvanel::httpmedia
