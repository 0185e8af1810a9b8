/*
 * Connects Tdownload to DownloadJob. Host maps the job's questions, progress and error reports
 * onto the job record and messages to the main window. Channel sends HTTP fetches through
 * HttpPartSource and asks the job for part addresses. Execute builds both as locals and runs the
 * job over files_ and targetFolder_. The destructor joins the thread, so Execute has ended before
 * the job is destroyed.
 */
#include "engine/Tdownload.h"

#include "engine/HttpPartSource.h"

namespace mirvanel {

class Tdownload::Host final : public DownloadHost {
public:
  explicit Host(Tdownload& job) : job_(job) {}

  bool Terminated() override { return job_.GetTerminated(); }
  bool Wait(int seconds) override { return job_.Wait(seconds); }
  // Reads the four atomic settings anew on each call.
  PartDownloadSettings Settings() override {
    const TSimpleConfig& s = job_.Settings();
    return {s.c_upload_fragretry.load(), s.c_upload_retrytime.load(), s.c_download_existnoalert.load(),
            s.c_download_existmethod.load()};
  }
  int AskExists(const std::string& path) override {
    MessageTarget* target = job_.Target();
    // A view that is gone answers "skip": nothing is overwritten unasked.
    if (!target) return static_cast<int>(ExistAction::Skip);
    // The reply is read back as an ExistAction value.
    return static_cast<int>(target->send(kMsgFileExists, reinterpret_cast<WParam>(&job_),
                                         reinterpret_cast<LParam>(path.c_str()),
                                         static_cast<LResult>(ExistAction::Skip)));
  }
  bool AskYesNo(const std::string& question) override {
    // Without a window the answer is no.
    MessageTarget* target = job_.Target();
    return target && target->send(kMsgQuestion, reinterpret_cast<WParam>(&job_),
                                  reinterpret_cast<LParam>(question.c_str()), 0) != 0;
  }
  void SetError(bool error, const std::string& text) override { job_.Record().SetError(error, text); }
  void ClearErrorFlag() override {
    job_.Record().Update([](TtransrecData& d) { d.error = false; });
  }
  void Notice() override {
    if (MessageTarget* target = job_.Target()) target->send(kMsgDownloadItem, reinterpret_cast<WParam>(&job_), 0, 0);
  }
  void Data(char* data, std::size_t length, std::int64_t position) override {
    job_.DownloadData(reinterpret_cast<std::uint8_t*>(data), static_cast<std::int32_t>(length), position);
  }
  // Sets bytes done to the resume position and restarts speed measurement, so speed is not
  // computed across the restart.
  void Restart(std::int64_t position) override {
    job_.Record().SetBytesDone(position);
    job_.ResetSpeed();
  }

  void SetTotal(int total) override { job_.Record().SetTotal(total); }
  void BeginItem(int current, const std::string& name, std::int64_t size) override {
    // All per-item fields are reset in one Update, so no error or byte count from the previous
    // item remains.
    job_.Record().Update([&](TtransrecData& d) {
      d.current = current;
      d.itemText = name;
      d.error = false;
      d.errorText.clear();
      d.fileSize = size;
      d.bytesDone = 0;
      d.speed = 0;
    });
    job_.ResetSpeed();
  }
  void AddError() override { job_.AddError(); }
  int ErrorCount() override { return job_.ErrorCount(); }
  void SetAutoRemove() override { job_.SetAutoRemove(true); }
  bool AutoRemoveSetting() override { return job_.Settings().c_transautodelete.load(); }

private:
  Tdownload& job_;
};

class Tdownload::Channel final : public DownloadChannel {
public:
  explicit Channel(Tdownload& job)
      : job_(job), http_(job.Http(), [&job](std::string& address) { return mirvanel::ResolveAttachmentUrl(job.Http(), address); }) {}

  Reply Get(const std::string& address, const Body& body) override { return http_.Get(address, body); }
  std::int64_t HeadLength(const std::string& address) override { return http_.HeadLength(address); }
  bool ResolveAttachmentUrl(std::string& address) override { return http_.ResolveAttachmentUrl(address); }
  std::string GetPartAddresses(const DownloadItem& file, std::vector<std::string>& parts, bool& fromList) override {
    return job_.GetPartAddresses(file.postid, parts, fromList);
  }

private:
  Tdownload& job_;
  HttpPartSource http_;
};

Tdownload::Tdownload(TtransAccount account) : Ttransbase(std::move(account)) {}

// Waits for the thread, so Execute is never still running over a job being destroyed.
Tdownload::~Tdownload() { Join(); }

std::unique_ptr<DownloadChannel> Tdownload::MakeChannel() { return std::make_unique<Channel>(*this); }

void Tdownload::Execute() {
  Host host(*this);
  const std::unique_ptr<DownloadChannel> channel = MakeChannel();
  // Host and channel live only for this run, and each refers back to this job.
  DownloadJob(host, *channel, RetryLead()).Run(files_, targetFolder_, singleTarget_);
}

}  // namespace mirvanel
