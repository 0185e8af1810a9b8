// The seed download job: fetches the files an opened seed lists straight
// from the part addresses the seed carries; no account is involved. A row of
// the transfer view like the account's own downloads, and the same job: only
// the way to the parts (the seed's addresses) and the retry text differ.
#pragma once

#include <memory>
#include <string>

#include "engine/SeedFormat.h"
#include "engine/SeedPartClient.h"
#include "engine/Tdownload.h"

namespace mirvanel {

// The retry text's lead of a seed download.
inline constexpr const char* kSeedRetryLead = "에러가 난";

class Tseeddown final : public Tdownload {
public:
  Tseeddown();
  ~Tseeddown() override;
  JobKind Kind() const noexcept override { return JobKind::SeedDownload; }

  // Set before Start.
  void AddSeedFile(const SeedEntry& entry) { AddFile(DownloadItem{entry.name, entry.size, {}, entry.parts}); }
  // Files go to the target folder as folder + name, unless the job holds one
  // file and the user chose its path.
  void SetSinglePath(std::string path) { SetSingleTarget(std::move(path)); }

protected:
  std::unique_ptr<DownloadChannel> MakeChannel() override;
  const char* RetryLead() const override { return kSeedRetryLead; }

private:
  SeedPartClient client_;
};

}  // namespace mirvanel
