// One part's media upload on the job's own HTTP client: the request head and
// tail around the "$$bit$$" placeholder, the Content-Length set in advance,
// the Base64 streamed from the file while the request is being sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/httpupload/THTTPSend2.h"
#include "engine/UploadPartBody.h"

namespace mirvanel {

inline constexpr std::string_view kBitsPlaceholder = "$$bit$$";

class UploadPartRequest {
public:
  struct Outcome {
    bool sent = false;                             // the exchange went through (any status)
    UploadPartBody::Result body = UploadPartBody::Result::SendFailed;
    int status = 0;
    std::string reply;                             // the reply body
  };
  // request: the XML-RPC text holding the placeholder once.
  static Outcome Post(httpupload::THTTPSend2& client, const std::string& apiurl, std::string_view request, int fd,
                      std::int64_t start, std::int64_t size, std::int64_t fileSize, const UploadPartBody::Block& block);
};

}  // namespace mirvanel
