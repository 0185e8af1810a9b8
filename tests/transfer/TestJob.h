// A transfer job whose work is a function, with the frame's protected
// operations opened up for tests.
#pragma once

#include <functional>
#include <utility>

#include "engine/Ttransbase.h"

namespace mirvanel::test {

class TestJob : public Ttransbase {
public:
  explicit TestJob(std::function<void(TestJob&)> body, TtransAccount account = {})
      : Ttransbase(std::move(account)), body_(std::move(body)) {}
  ~TestJob() override { Join(); }

  using Ttransbase::AddAbortHook;
  using Ttransbase::AddError;
  using Ttransbase::DownloadData;
  using Ttransbase::ResetSpeed;
  using Ttransbase::SetStatusText;
  using Ttransbase::UploadData;
  using Ttransbase::Wait;

protected:
  void Execute() override {
    if (body_) body_(*this);
  }

private:
  std::function<void(TestJob&)> body_;
};

}  // namespace mirvanel::test
