// The upload job: stores local files on the blog as parts and one index post
// each, filed in the chosen folder (see UploadJob for the work itself and
// docs/updown.md for what is stored).
//
// Made on the GUI thread, given its files, folder and storage post, handed to
// the job list and started. The transfer view may add files while it runs;
// AddFiles says how many it took.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Tintf_place.h"
#include "engine/Ttransbase.h"
#include "engine/UploadQueue.h"

namespace mirvanel {

class Tupload : public Ttransbase {
public:
  // A cancel does not end the clearing of the job's mark on its storage post:
  // it runs on a fresh client, three requests (a read, then a read and an
  // edit), each connect and read held to this time-out.
  static constexpr int kClearTimeoutMs = 5000;
  static constexpr int kClearRequests = 3;

  // splitMiB: the account's split size when the job is made.
  Tupload(TtransAccount account, std::int32_t splitMiB);
  ~Tupload() override;

  // --- Set by the creator before Start ---
  // The files to store, queued at once; how many were taken.
  int SetPaths(const std::vector<std::string>& paths) { return queue_.AddFiles(paths); }
  void SetCategory(std::string id, std::string name) {
    categoryId_ = std::move(id);
    categoryName_ = std::move(name);
  }
  // The account's storage post, or empty for none.
  void SetPlacePostId(std::string id) { placePostId_ = std::move(id); }

  // Queues the paths not queued yet; how many it took (0 once the job has
  // taken its last file). Safe from any thread.
  int AddFiles(const std::vector<std::string>& paths) { return queue_.AddFiles(paths); }
  std::vector<Tuploadrec> QueueItems() const { return queue_.Items(); }
  std::int32_t SplitMiB() const noexcept { return splitMiB_; }
  // Set before Start, so safe to read from any thread afterwards.
  const std::string& CategoryId() const noexcept { return categoryId_; }
  const std::string& CategoryName() const noexcept { return categoryName_; }
  const std::string& PlacePostId() const noexcept { return placePostId_; }
  JobKind Kind() const noexcept override { return JobKind::Upload; }

protected:
  void Execute() override;

private:
  class Host;
  class Channel;

  const std::int32_t splitMiB_;
  std::string categoryId_, categoryName_, placePostId_;
  // The storage post's own service object, as the mark is kept on the blog.
  std::unique_ptr<Tintf_place> place_;
  UploadQueue queue_;
};

}  // namespace mirvanel
