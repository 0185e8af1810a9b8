#include "engine/HttpPartSource.h"

#include <vector>

#include "common/TextHelpers.h"

namespace mirvanel {

namespace {

// The reply's Content-Length header; -1 when there is none or it is not a number.
std::int64_t ContentLength(const std::vector<std::string>& headers) {
  for (const auto& line : headers) {
    if (!StartsWithNoCase(line, "content-length:")) continue;
    const std::string value = Trim(std::string_view(line).substr(15));
    if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(value);
  }
  return -1;
}

// The reply's status and declared length as they stand once its head is read.
PartSource::Reply ReplyHead(const HttpClientCore& client) {
  PartSource::Reply reply;
  reply.status = client.ResultCode;
  reply.contentLength = client.TransferEncoding == HttpClientCore::kChunked ? -1 : ContentLength(client.Headers);
  return reply;
}

}  // namespace

PartSource::Reply HttpPartSource::Get(const std::string& address, const PartSource::Body& body) {
  client_.Clear();
  client_.Reset();
  client_.BodyToCaller = true;
  client_.BodyStream = nullptr;
  bool accepting = true;
  bool haveHead = false;
  PartSource::Reply head;
  std::vector<char> block;
  client_.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t length) {
    if (!accepting || length <= 0) return;
    if (!haveHead) {
      head = ReplyHead(client_);
      haveHead = true;
    }
    // Plug-ins are handed a block they may look into; they get our copy,
    // never the connection's buffer.
    block.assign(data, data + length);
    // A refused body is still read to its end, so the connection stays in step.
    accepting = body(head, block.data(), block.size());
  };
  const bool ok = client_.HTTPMethod("GET", address);
  client_.Sock->OnDataReceived = nullptr;
  client_.BodyToCaller = false;
  PartSource::Reply reply = ReplyHead(client_);
  reply.ok = ok && accepting;
  return reply;
}

std::int64_t HttpPartSource::HeadLength(const std::string& address) {
  client_.Clear();
  client_.Reset();
  if (!client_.HTTPMethod("HEAD", address) || client_.ResultCode != 200) return -1;
  return ContentLength(client_.Headers);
}

}  // namespace mirvanel
