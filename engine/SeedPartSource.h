// The parts of a seed's files, fetched straight from the addresses the seed
// carries over the seed client; no account and no index post are involved.
#pragma once

#include <string>
#include <vector>

#include "engine/DownloadJob.h"
#include "engine/SeedPartClient.h"

namespace mirvanel {

class SeedPartSource final : public DownloadChannel {
public:
  explicit SeedPartSource(SeedPartClient& client) : client_(client) {}

  Reply Get(const std::string& address, const Body& body) override;
  std::int64_t HeadLength(const std::string& address) override;
  // The seed's addresses are the parts' own: nothing to resolve.
  bool ResolveAttachmentUrl(std::string&) override { return true; }
  std::string GetPartAddresses(const DownloadItem& file, std::vector<std::string>& parts, bool& fromList) override;

private:
  SeedPartClient& client_;
};

}  // namespace mirvanel
