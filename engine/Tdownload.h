// The download job: rebuilds stored files from their parts (see DownloadJob
// and PartDownload for the work, docs/updown.md for the rules).
//
// Made on the GUI thread, given its files and target, handed to the job list
// and started.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DownloadJob.h"
#include "engine/Tfilerec.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

class Tdownload : public Ttransbase {
public:
  explicit Tdownload(TtransAccount account);
  ~Tdownload() override;
  JobKind Kind() const noexcept override { return JobKind::Download; }

  // --- Set by the creator before Start ---
  // A catalogue file; its name, size and index post are copied.
  void AddFile(const Tfilerec& file) { files_.push_back({file.filename, file.size, file.postid, {}}); }
  void AddFile(const DownloadItem& file) { files_.push_back(file); }
  void SetTargetFolder(std::string folder) { targetFolder_ = std::move(folder); }
  // The whole path the user chose when the job holds exactly one file.
  void SetSingleTarget(std::string path) { singleTarget_ = std::move(path); }

protected:
  void Execute() override;
  // How the job reaches the parts: through the account's index posts here.
  virtual std::unique_ptr<DownloadChannel> MakeChannel();
  // The lead of the retry text; the transfer one when null.
  virtual const char* RetryLead() const { return nullptr; }

private:
  class Host;
  class Channel;

  std::vector<DownloadItem> files_;
  std::string targetFolder_, singleTarget_;
};

}  // namespace mirvanel
