// The base of the blog service objects (the plug-ins' blog API and the
// storage place): its own HTTP client and XML-RPC codec, a copy of the
// account made when the object is made, the POST with three tries 100 ms
// apart, and the texts of the last failure.
#pragma once

#include <memory>
#include <string>

#include "common/httpupload/THTTPSend2.h"
#include "engine/TransferClock.h"
#include "engine/Ttransbase.h"
#include "engine/Txmlrpc.h"

namespace mirvanel {

class Tintf_base {
public:
  static constexpr int kTries = 3;
  static constexpr int kPauseMs = 100;

  // account: the caller's own copy (a job passes its copy; nothing reads the
  // shared account object from another thread).
  explicit Tintf_base(TtransAccount account);
  virtual ~Tintf_base();
  Tintf_base(const Tintf_base&) = delete;
  Tintf_base& operator=(const Tintf_base&) = delete;

  void SetClock(std::shared_ptr<TransferClock> clock) { clock_ = std::move(clock); }
  // For a last request that must not hold its caller long: tries per call
  // and the time-out of every connect and read, in milliseconds.
  void SetLimits(int tries, int timeoutMs) {
    tries_ = tries < 1 ? 1 : tries;
    http_.Timeout = timeoutMs;
  }
  // Safe from any thread: the request in progress fails at once, and so does
  // every later one (a job's hard cancel reaches its storage place this way).
  void Abort() { http_.Abort(); }

  const std::string& FaultCode() const { return faultCode_; }
  const std::string& FaultString() const { return faultString_; }
  const TtransAccount& Account() const { return account_; }

protected:
  // POSTs the request to the API address, up to three times 100 ms apart
  // until status 200; the reply body is kept whatever the status.
  void Post(const std::string& request);
  // Post, then read the reply in the given mode; false (and the fault texts
  // set) when the reply is a fault or no reply at all.
  bool Call(const std::string& request, int mode);
  // The reply's faultCode and faultString; the network text when it has neither.
  void SetFault();
  void SetFault(std::string code, std::string text);

  httpupload::THTTPSend2 http_;
  std::string response_;
  Txmlrpc codec_;
  TtransAccount account_;
  std::shared_ptr<TransferClock> clock_;

private:
  int tries_ = kTries;
  std::string faultCode_;
  std::string faultString_;
};

}  // namespace mirvanel
