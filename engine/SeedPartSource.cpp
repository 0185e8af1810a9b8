#include "engine/SeedPartSource.h"

#include "engine/PartAddresses.h"

namespace mirvanel {

PartSource::Reply SeedPartSource::Get(const std::string& address, const Body& body) {
  Reply head;
  std::vector<char> block;
  const PartReply reply = client_.Get(
      address, -1, -1,
      [&](int status, std::int64_t contentLength) {
        head.status = status;
        head.contentLength = contentLength;
        return true;
      },
      [&](const char* data, std::size_t size) {
        // Plug-ins are handed a block they may look into; they get our copy.
        block.assign(data, data + size);
        return body(head, block.data(), block.size());
      });
  Reply out;
  out.status = reply.status;
  out.contentLength = reply.contentLength;
  // Whole means the announced length came, or the server closed after the body.
  out.ok = reply.status != 0 && reply.complete;
  return out;
}

std::int64_t SeedPartSource::HeadLength(const std::string& address) {
  const PartReply head = client_.Head(address);
  return head.status == 200 ? head.contentLength : -1;
}

std::string SeedPartSource::GetPartAddresses(const DownloadItem& file, std::vector<std::string>& parts,
                                             bool& fromList) {
  parts = file.parts;
  fromList = true;
  return parts.empty() ? kNoPartAddresses : std::string();
}

}  // namespace mirvanel
