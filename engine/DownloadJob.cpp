/*
 * Runs a download job file by file. Run checks each name, picks the target path and calls
 * DownloadOne. DownloadOne gets the part addresses from the channel, lets PartDownload decide what
 * to do with an existing target, and hands it the parts. ErrorWatch sits between PartDownload and
 * the host, so every error set or cleared during a file also lands in the job's error_ and
 * errorText_. Run reads those after the file to decide whether it counts as failed, and stops
 * between files once the host reports termination.
 */
#include "engine/DownloadJob.h"

#include "engine/PartAddresses.h"

namespace mirvanel {

namespace {

// Keeps the error flag and text of the record and of the job in step.
class ErrorWatch : public PartDownloadHost {
public:
  ErrorWatch(DownloadHost& host, bool& error, std::string& text) : host_(host), error_(error), text_(text) {}
  bool Terminated() override { return host_.Terminated(); }
  bool Wait(int seconds) override { return host_.Wait(seconds); }
  PartDownloadSettings Settings() override { return host_.Settings(); }
  int AskExists(const std::string& path) override { return host_.AskExists(path); }
  bool AskYesNo(const std::string& question) override { return host_.AskYesNo(question); }
  void SetError(bool error, const std::string& text) override {
    error_ = error;
    text_ = text;
    host_.SetError(error, text);
  }
  void ClearErrorFlag() override {
    error_ = false;
    host_.ClearErrorFlag();
  }
  void Notice() override { host_.Notice(); }
  void Data(char* data, std::size_t length, std::int64_t position) override { host_.Data(data, length, position); }
  void Restart(std::int64_t position) override { host_.Restart(position); }

private:
  DownloadHost& host_;
  bool& error_;
  std::string& text_;
};

}  // namespace

void DownloadJob::Run(const std::vector<DownloadItem>& files, std::string folder, const std::string& singleTarget) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  host_.SetTotal(static_cast<int>(files.size()));
  for (std::size_t i = 0; i < files.size() && !host_.Terminated(); ++i) {
    const DownloadItem& file = files[i];
    error_ = false;
    errorText_.clear();
    std::string name;
    const bool usable = PartDownload::CleanFileName(file.name, name);
    host_.BeginItem(static_cast<int>(i + 1), usable ? name : file.name, file.size);
    // The path the user chose for the only file needs nothing of its name.
    const bool single = files.size() == 1 && !singleTarget.empty();
    if (!usable && !single) {
      // Such a name would write outside the folder or nowhere.
      error_ = true;
      host_.SetError(true, kBadFileName);
    } else {
      // A skipped file gets neither a notice nor an error count: continue goes straight to the
      // next file.
      if (!DownloadOne(file, single ? singleTarget : folder + name)) continue;
    }
    // A file the user cancelled is reported as such, not counted as failed.
    const bool cancelled = host_.Terminated() && errorText_ == kDownloadCancelled;
    if (error_ && !cancelled) host_.AddError();
    host_.Notice();
  }
  // Auto-remove is asked for only when no file of the whole job failed and the setting is on.
  if (host_.ErrorCount() == 0 && host_.AutoRemoveSetting()) host_.SetAutoRemove();
}

bool DownloadJob::DownloadOne(const DownloadItem& file, const std::string& target) {
  ErrorWatch watch(host_, error_, errorText_);
  std::vector<std::string> parts;
  bool fromList = false;
  const std::string fault = channel_.GetPartAddresses(file, parts, fromList);
  // A channel fault wins over the empty list; an empty list with no fault is reported as
  // kNoPartAddresses. Returning true lets Run count the error and send the notice.
  if (!fault.empty() || parts.empty()) {
    watch.SetError(true, fault.empty() ? kNoPartAddresses : fault);
    return true;
  }
  PartDownload flow(watch, channel_);
  PartDownload::Job job;
  job.target = target;
  // Skip ends the file before any part is fetched; Resume makes the parts continue the existing
  // file.
  const ExistAction action = flow.ChooseTarget(job.target);
  if (action == ExistAction::Skip) return false;
  job.parts = std::move(parts);
  job.fromList = fromList;
  job.resume = action == ExistAction::Resume;
  job.size = file.size;
  job.retryLead = retryLead_;
  flow.Run(job);
  return true;
}

}  // namespace mirvanel
