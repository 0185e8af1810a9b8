/*
 * Streaming-variant client; construction sets no switches, so each request sets them.
 */
#include "common/httpstream/THTTPSend2.h"

namespace mirvanel::httpstream {

THTTPSend2::THTTPSend2() : HttpClientCore(Variant::Streaming) {}

}  // namespace mirvanel::httpstream
