// The seed-writing job: looks up the part addresses of catalogue files on
// the blog and saves a seed of them. A single job behind the progress dialog;
// for a preview it writes a seed into the seed cache instead of for the user.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/SeedWriter.h"
#include "engine/Tfilerec.h"
#include "engine/Ttransbase.h"

namespace mirvanel {


class Tseedwrite final : public Ttransbase, private SeedWriterHost {
public:
  explicit Tseedwrite(TtransAccount account);
  ~Tseedwrite() override;

  // Set before Start.
  // A copy of a catalogue record.
  void AddFile(const Tfilerec& record) {
    request_.files.push_back({record.filename, record.size, record.wdate, record.rcount, record.postid});
  }
  void SetOutputPath(std::string path) { request_.path = std::move(path); }
  void SetTitle(std::string title) { request_.title = std::move(title); }
  void SetDescription(std::string description) { request_.description = std::move(description); }
  void SetPreview(bool preview) { request_.preview = preview; }
  // Known addresses (a file of an opened seed): written without a lookup.
  void SetAddresses(std::vector<std::string> addresses) { request_.addresses = std::move(addresses); }

  // 1 while a user seed is being written, 0 after a cancelled one.
  int Result() const { return result_.load(); }

protected:
  void Execute() override;

private:
  // SeedWriterHost
  bool Terminated() override { return GetTerminated(); }
  void SetProgressTotal(std::int64_t total) override;
  void AddProgress(std::int64_t done) override;
  void SetCurrentName(const std::string& name) override { Record().SetItemText(name); }
  void SetError(bool error, const std::string& text) override { Record().SetError(error, text); }
  std::string LookUpParts(const SeedSourceFile& file, std::vector<std::string>& addresses,
                          bool& fromFileLinks) override;
  bool ResolveAttachment(const std::string& mark, std::string& address) override;
  bool PreviewCancelOn() override { return Settings().c_previewcancel.load(); }
  void SendPreviewNotice(const std::string& text) override;

  SeedWriteRequest request_;
  std::atomic<int> result_{0};
};

}  // namespace mirvanel
