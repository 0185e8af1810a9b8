// A logged-in account against the loopback test blog, for the folder forms,
// the delete and move jobs and the catalogue rebuild.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/CancelSignal.h"
#include "engine/TransferClock.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::test {

// A clock that moves only when told; sleeps take no time.
class ManualClock final : public TransferClock {
public:
  std::int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Sleep(std::int64_t ms, CancelSignal* cancel) override {
    std::lock_guard lock(mutex_);
    if (!cancel || !cancel->IsSet()) now_ += ms;
  }
  void Advance(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }

private:
  std::mutex mutex_;
  std::int64_t now_ = 5000000;
};

// "<value>HEADER</value>" and the rest of an index post, as uploads write it.
std::string IndexPostBody(std::int64_t size, std::int64_t parts, const std::string& name,
                          const std::string& rest = "<br><b>1</b>[##_1C|abcdefghij.tmp||_##]");

class FolderBlog {
public:
  static constexpr const char* kUser = "kim";
  static constexpr const char* kPassword = "p&ss word";

  // Starts the blog with the given folders and logs the account in.
  explicit FolderBlog(const std::vector<std::string>& folders = {"문서", "Music"});
  ~FolderBlog();

  testblog::TestBlog blog;
  TempDir tmp;
  std::unique_ptr<Ttistory> account;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();

  // A post on the blog; its id.
  std::string AddPost(const std::string& description, const std::string& category = {},
                      const std::string& dateCreated = "20261212T10:00:00");
  // An index post for a stored file, and its catalogue row.
  Tfilerec AddStoredFile(const std::string& name, std::int64_t size, const std::string& categoryName,
                         const std::string& categoryId);
  // Every catalogue row of every account as stored, by ID.
  struct Row {
    std::int32_t id = 0, loginid = 0, rcount = 0;
    std::string filename, categoryid, postid;
    std::int64_t size = 0, wdate = 0;  // wdate: the catalogue's seconds
    bool operator==(const Row&) const = default;
  };
  std::vector<Row> Rows();
  TtransAccount JobAccount();
  // Requests the blog served whose target starts with path.
  int Served(const std::string& method, const std::string& path);
};

}  // namespace mirvanel::test
