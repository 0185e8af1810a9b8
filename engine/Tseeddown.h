// The seed download job: fetches the files an opened seed lists straight
// from the part addresses the seed carries; no account is involved. A row of
// the transfer view like the account's own downloads.
#pragma once

#include <string>
#include <vector>

#include "engine/SeedDownloadList.h"
#include "engine/SeedPartClient.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

class Tseeddown final : public Ttransbase, private SeedDownloadHost {
public:
  Tseeddown();
  ~Tseeddown() override;
  JobKind Kind() const noexcept override { return JobKind::SeedDownload; }

  // Set before Start.
  void AddSeedFile(const SeedEntry& entry) { files_.push_back(entry); }
  // Files go here as folder + name...
  void SetTargetFolder(std::string folder) { folder_ = std::move(folder); }
  // ...unless the job holds one file and the user chose its path.
  void SetSinglePath(std::string path) { singlePath_ = std::move(path); }

protected:
  void Execute() override;

private:
  // SeedDownloadHost
  bool Terminated() override { return GetTerminated(); }
  bool WaitSeconds(int seconds) override { return Wait(seconds); }
  int Tries() override;
  int RetrySeconds() override;
  void SetError(bool error, const std::string& text) override { Record().SetError(error, text); }
  void SetBytesDone(std::int64_t bytes) override { Record().SetBytesDone(bytes); }
  void ResetSpeed() override { Ttransbase::ResetSpeed(); }
  void NotifyRetry() override { NotifyFileDone(); }
  bool AskYesNo(const std::string& question) override;
  void OnData(std::uint8_t* data, std::int32_t count, std::int64_t position) override;
  SeedPartClient& Client() override { return client_; }
  void StartItem(std::int32_t number, const std::string& name, std::int64_t size) override;
  int AskExists(const std::string& path) override;
  void NotifyFileDone() override;

  std::vector<SeedEntry> files_;
  std::string folder_;
  std::string singlePath_;
  SeedPartClient client_;
};

}  // namespace mirvanel
