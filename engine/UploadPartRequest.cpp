/*
 * Splits the request at the placeholder into head and tail, announces the full length on the
 * client before anything is sent, and streams the part from the file inside the client's body
 * callback. The outcome collects the body result, the status and the reply.
 */
#include "engine/UploadPartRequest.h"

#include "engine/PartPlan.h"

namespace mirvanel {

UploadPartRequest::Outcome UploadPartRequest::Post(httpupload::THTTPSend2& client, const std::string& apiurl,
                                                   std::string_view request, int fd, std::int64_t start,
                                                   std::int64_t size, std::int64_t fileSize,
                                                   const UploadPartBody::Block& block) {
  Outcome outcome;
  const std::size_t at = request.find(kBitsPlaceholder);
  // Without a placeholder nothing is sent: the default outcome has sent false and body SendFailed.
  if (at == std::string_view::npos) return outcome;
  const std::string_view head = request.substr(0, at);
  const std::string_view tail = request.substr(at + kBitsPlaceholder.size());

  client.Clear();
  client.Reset();
  client.UploadMode = true;
  // The announced length must equal what Stream writes: head, tail and the Base64 length of size
  // bytes.
  client.UploadLength = static_cast<std::int64_t>(head.size() + tail.size()) + PartPlan::Base64Length(size);
  client.MimeType = "text/xml";
  client.OnUploadBody = [&](HttpClientCore& sender, bool& abort) {
    outcome.body = UploadPartBody::Stream(
        fd, start, size, fileSize, head, tail,
        [&](const char* data, std::size_t length) {
          return sender.Sock->SendBuffer(data, static_cast<std::int64_t>(length), sender.Timeout);
        },
        block);
    // A body short of its announced length must never reach the blog as a part.
    abort = outcome.body != UploadPartBody::Result::Sent;
  };
  outcome.sent = client.HTTPMethod("POST", apiurl);
  // Cleared before returning because the callback refers to this call's outcome, head and tail by
  // reference.
  client.OnUploadBody = nullptr;
  client.UploadMode = false;
  outcome.status = client.ResultCode;
  outcome.reply = client.Document;
  return outcome;
}

}  // namespace mirvanel
