// The work of a download job apart from how it reaches the parts and the
// windows: for each file its part addresses (from its index post, or the
// seed's own), the target and its exists choice, the parts through
// PartDownload, and a notice when the file ends. The account's downloads and
// the seed downloads both run it, so the same case ends the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PartDownload.h"

namespace mirvanel {

// What a download needs of a stored file.
struct DownloadItem {
  std::string name;    // UTF-8, as stored
  std::int64_t size = 0;
  std::string postid;  // the index post (a stored file of the account)
  std::vector<std::string> parts;  // the parts' own addresses (a file of a seed)
};

class DownloadChannel : public PartSource {
public:
  // The part addresses of the file; the error text, or empty. fromList: the
  // addresses are the parts' own (no attachment page between).
  virtual std::string GetPartAddresses(const DownloadItem& file, std::vector<std::string>& parts,
                                       bool& fromList) = 0;
};

class DownloadHost : public PartDownloadHost {
public:
  virtual void SetTotal(int total) = 0;
  // current from 1; clears the error, sets the name, size and bytes done 0.
  virtual void BeginItem(int current, const std::string& name, std::int64_t size) = 0;
  virtual void AddError() = 0;
  virtual int ErrorCount() = 0;
  virtual void SetAutoRemove() = 0;
  virtual bool AutoRemoveSetting() = 0;  // c_transautodelete
};

class DownloadJob {
public:
  // retryLead: the lead of the retry text; the transfer one when null.
  DownloadJob(DownloadHost& host, DownloadChannel& channel, const char* retryLead = nullptr)
      : host_(host), channel_(channel), retryLead_(retryLead) {}

  // folder: where the files go ("/" added when missing); singleTarget: the
  // whole path chosen for a job of exactly one file, or empty.
  void Run(const std::vector<DownloadItem>& files, std::string folder, const std::string& singleTarget);

private:
  // false when the file was skipped (no notice, no error).
  bool DownloadOne(const DownloadItem& file, const std::string& target);

  DownloadHost& host_;
  DownloadChannel& channel_;
  const char* retryLead_;
  bool error_ = false;
  std::string errorText_;
};


}  // namespace mirvanel
