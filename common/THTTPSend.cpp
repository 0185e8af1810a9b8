/*
 * Builds the update library's HTTP client on the shared core's Update variant.
 */
#include "common/THTTPSend.h"

namespace mirvanel {

THTTPSend::THTTPSend() : HttpClientCore(Variant::Update) {}

}  // namespace mirvanel
