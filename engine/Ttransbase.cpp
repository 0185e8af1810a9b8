/*
 * Runs one transfer job on its own thread and supplies what every job shares: cancelling, plug-in
 * data hooks, speed and throttle accounting, and retrying requests on the job's own HTTP client.
 * Start launches Run, which gathers the plug-in hooks, calls Execute and turns any exception into
 * the job's error before setting executed_ and calling onFinished_. Each block Execute moves goes
 * through UploadData or DownloadData: hooks, record update, speed, then throttle. Cancel sets
 * cancel_, which Wait and Throttle hand to their sleeps, and aborts requests through the hooks
 * kept under abortMutex_. SetPlugins must come before Start.
 */
#include "engine/Ttransbase.h"

#include <cmath>
#include <exception>

#include "common/TextHelpers.h"
#include "engine/PartAddresses.h"
#include "engine/RawHttpLog.h"
#include "engine/TPluginList.h"
#include "engine/TransferTexts.h"
#include "engine/Ttistory.h"

namespace mirvanel {

namespace {

// Used when the configured limit is zero or negative, so Throttle never divides by zero.
constexpr std::int32_t kFallbackThrottleMiB = ThrottleLimit::kFallback;

}  // namespace

TtransAccount TtransAccount::From(const TtistoryAccount& account) {
  return {account.loginurl, account.blogid, account.apiurl, account.userid, account.password};
}

// The abort hook on http_ is the first one registered, so a hard cancel always reaches the job's
// own client.
Ttransbase::Ttransbase(TtransAccount account)
    : account_(std::move(account)), clock_(TransferClock::Steady()), settings_(&TSimpleConfig::Instance()) {
  // A hard cancel releases a request blocked on the job's own client.
  AddAbortHook([this] { http_.Abort(); });
}

// A running thread is hard-cancelled before the join, so a blocked request cannot hold up
// destruction; the grace thread is stopped after.
Ttransbase::~Ttransbase() {
  if (thread_.joinable()) {
    Cancel(false);
    thread_.join();
  }
  JoinGrace();
}

void Ttransbase::SetPlugins(std::shared_ptr<const TPluginList> plugins) { plugins_ = std::move(plugins); }

void Ttransbase::Start() {
  // A second Start does nothing; the destructor's join keeps this alive until Run returns.
  if (Started()) return;
  thread_ = std::thread(&Ttransbase::Run, this);
}

void Ttransbase::Run() {
  if (plugins_) {
    for (const auto& info : plugins_->items()) {
      // Plug-ins without the transfer interface are skipped; hooks_ is emptied again before
      // executed_ is set.
      if (auto hook = info->SharePlugin().query<ITransferPlugin_V1>()) hooks_.push_back(std::move(hook));
    }
  }
  speedTick_ = throttleTick_ = clock_->NowMs();
  try {
    Execute();
  } catch (const std::exception& e) {
    // Any exception leaving Execute becomes the job's error instead of ending the thread.
    AddError();
    record_.SetError(true, JobErrorText(&e));
  } catch (...) {
    AddError();
    record_.SetError(true, JobErrorText(nullptr));
  }
  hooks_.clear();
  executed_.Set();
  // Release order makes every write before it visible to a thread that reads the flag with acquire
  // order.
  finished_.store(true, std::memory_order_release);
  if (!onFinished_) return;
  try {
    onFinished_(this);
  } catch (...) {
    // Nothing on this thread could report it.
  }
}

void Ttransbase::Cancel(bool soft) {
  cancel_.Set();
  if (!soft) return AbortRequests();
  // The request under way may finish, but a stalled one would hold the
  // progress dialog for the whole read time-out.
  std::lock_guard lock(abortMutex_);
  // The check under abortMutex_ starts at most one grace thread, and none once Execute has ended;
  // JoinGrace takes the thread over under the same lock.
  if (!grace_.joinable() && !executed_.IsSet())
    grace_ = std::thread([this] {
      if (executed_.SleepFor(kSoftCancelGraceMs)) AbortRequests();
    });
}

void Ttransbase::AbortRequests() {
  // Hooks run under abortMutex_, so none can be added while they run; a hook must not take that
  // lock itself.
  std::lock_guard lock(abortMutex_);
  for (auto& hook : abortHooks_) hook();
}

void Ttransbase::Join() {
  if (thread_.joinable()) thread_.join();
  JoinGrace();
}

void Ttransbase::JoinGrace() {
  // Set first so the grace thread's wait on executed_ can end; the join happens outside the lock
  // because that thread's AbortRequests takes abortMutex_.
  executed_.Set();
  std::thread grace;
  {
    std::lock_guard lock(abortMutex_);
    grace.swap(grace_);
  }
  if (grace.joinable()) grace.join();
}

void Ttransbase::AddAbortHook(std::function<void()> hook) {
  std::lock_guard lock(abortMutex_);
  abortHooks_.push_back(std::move(hook));
}

bool Ttransbase::Wait(int seconds) {
  // Returns false at once when already terminated; otherwise sleeps with cancel_ and reports
  // whether the job may go on.
  if (GetTerminated()) return false;
  clock_->Sleep(static_cast<std::int64_t>(seconds) * 1000, &cancel_);
  return !GetTerminated();
}

void Ttransbase::SetStatusText(const std::string& text) {
  // The message carries a pointer into text, good only while text lives.
  if (target_)
    target_->send(kMsgStatusText, reinterpret_cast<WParam>(this), reinterpret_cast<LParam>(text.c_str()), 0);
}

void Ttransbase::SendRawLog(const std::string& text) {
  if (logSink_)
    logSink_->send(kMsgRawLog, reinterpret_cast<WParam>(kRawLogTitle), reinterpret_cast<LParam>(text.c_str()), 0);
}

bool Ttransbase::CallHooks(bool upload, std::uint8_t* data, std::int32_t count) {
  // Every hook writes to the one skip flag, so a later hook may overwrite an earlier one's choice;
  // the flag after the last hook decides.
  std::uint8_t skip = 0;
  for (auto& hook : hooks_) {
    // A plug-in gets the address of our pointer, as the contract says; we
    // keep sending our own buffer whatever it writes there.
    std::uint8_t* block = data;
    if (upload)
      hook->OnUploadData(&block, count, &skip);
    else
      hook->OnDownloadData(&block, count, &skip);
  }
  return skip != 0;
}

// Bytes done grow by rawBytes, while the throttle counts the block's count bytes; a skipped block
// is not throttled.
void Ttransbase::UploadData(std::uint8_t* text, std::int32_t count, std::int64_t rawBytes) {
  const bool skip = CallHooks(true, text, count);
  record_.AddBytesDone(rawBytes);
  MeasureSpeed();
  if (!skip) Throttle(count, settings_->c_throttleupload.load());
}

void Ttransbase::DownloadData(std::uint8_t* data, std::int32_t count, std::int64_t filePosition) {
  const bool skip = CallHooks(false, data, count);
  record_.SetBytesDone(filePosition);
  MeasureSpeed();
  if (!skip) Throttle(count, settings_->c_throttledownload.load());
}

void Ttransbase::ResetSpeed() {
  speedTick_ = clock_->NowMs();
  speedBytes_ = record_.BytesDone();
}

void Ttransbase::MeasureSpeed() {
  const std::int64_t now = clock_->NowMs();
  const std::int64_t elapsed = now - speedTick_;
  // Measured only over windows longer than a second, in KiB/s: 3,145,728 bytes in 1,500 ms give
  // 3145728 / 1.5 / 1024 = 2048.
  if (elapsed <= 1000) return;
  const std::int64_t done = record_.BytesDone();
  // A new file restarts bytes done; measure it from zero then.
  const std::int64_t from = done >= speedBytes_ ? speedBytes_ : 0;
  record_.SetSpeed(static_cast<double>(done - from) / (static_cast<double>(elapsed) / 1000.0) / 1024.0);
  speedTick_ = now;
  speedBytes_ = done;
}

void Ttransbase::Throttle(std::int64_t count, std::int32_t limitMiB) {
  throttleCount_ += count;
  const std::int64_t elapsed = clock_->NowMs() - throttleTick_;
  if (elapsed <= 10) return;
  if (limitMiB <= 0) limitMiB = kFallbackThrottleMiB;
  // 64-bit all through: a limit of 2048 MiB/s is already 2^31 bytes.
  const std::int64_t perSecond = static_cast<std::int64_t>(limitMiB) * 1048576;
  // should is the milliseconds the counted bytes need at the limit, rounded to nearest: 524,288
  // bytes at 1 MiB/s give (524288000 + 524288) / 1048576 = 500, so after 100 ms the job sleeps 400
  // ms. Windows of 10 ms or less only collect bytes.
  const std::int64_t should = (throttleCount_ * 1000 + perSecond / 2) / perSecond;
  if (should > elapsed) clock_->Sleep(should - elapsed, &cancel_);
  throttleTick_ = clock_->NowMs();
  throttleCount_ = 0;
}

bool Ttransbase::PostXmlRpc(const std::string& request) {
  response_.clear();
  const std::int64_t start = clock_->NowMs();
  bool sent = false;
  bool ok = false;
  // Up to kTries posts, with a wait after each non-200 answer, the last one included; a cancel
  // ends the loop.
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (GetTerminated()) break;
    http_.Clear();
    http_.Reset();
    http_.Document = request;
    http_.MimeType = "text/xml";
    http_.HTTPMethod("POST", account_.apiurl);
    sent = true;
    if (http_.ResultCode == 200) {
      ok = true;
      break;
    }
    Wait(kRetryWaitSeconds);
  }
  // Cancelled before the first send leaves response_ empty; otherwise response_ holds the last
  // reply, even a failed one.
  if (!sent) return false;
  response_ = http_.Document;
  if (settings_->c_enablelog) {
    RawHttpLogInfo info;
    info.request = request;
    info.elapsedMs = clock_->NowMs() - start;
    info.status = http_.ResultCode;
    info.statusText = http_.ResultString;
    info.lastError = static_cast<std::int32_t>(http_.Sock->LastError());
    info.lastErrorText = http_.Sock->LastErrorText();
    info.documentSize = static_cast<std::int64_t>(response_.size());
    info.headers = http_.Headers;
    info.reply = response_;
    SendRawLog(BuildRawHttpLog(info));
  }
  return ok;
}

bool Ttransbase::AdminLogin() {
  if (GetTerminated()) {
    response_.clear();
    return false;
  }
  TAdminLogin::Steps steps;
  // mayTry reports a cancel and pause waits kRetryWaitSeconds; both are handed to the login's
  // retry steps.
  steps.mayTry = [this] { return !GetTerminated(); };
  steps.post = [this](const std::string& body) {
    http_.Clear();
    http_.Reset();
    http_.Document = body;
    http_.MimeType = "application/x-www-form-urlencoded";
    http_.HTTPMethod("POST", account_.loginurl);
    response_ = http_.Document;
    return static_cast<int>(http_.ResultCode);
  };
  steps.pause = [this] { Wait(kRetryWaitSeconds); };
  return adminLogin_.Run(clock_->NowMs(), account_.userid, account_.password, steps);
}

bool Ttransbase::GetPage(const std::string& address, std::string& text) {
  response_.clear();
  text.clear();
  bool sent = false;
  bool ok = false;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (GetTerminated()) break;
    http_.Clear();
    http_.Reset();
    http_.HTTPMethod("GET", address);
    sent = true;
    if (http_.ResultCode == 200) {
      ok = true;
      break;
    }
    Wait(kRetryWaitSeconds);
  }
  // As in PostXmlRpc: false with empty text when cancelled before the first request, else the last
  // reply even if it was not 200.
  if (!sent) return false;
  response_ = http_.Document;
  text = response_;
  return ok;
}

namespace {

// The part-address lookup's view of a job.
class JobPartSource final : public PartAddressSource {
public:
  explicit JobPartSource(Ttransbase& job) : job_(job) {}
  std::string GetPost(const std::string& postid, std::string& description, std::string& link) override {
    // Uses the job's own codec and client; the post's success is not checked, and parsing whatever
    // response_ holds decides the result.
    Txmlrpc& codec = job_.Codec();
    codec.BeginRequest("metaWeblog.getPost");
    codec.AddParam(postid, kXmlString);
    codec.AddParam(job_.Account().userid, kXmlString);
    codec.AddParam(job_.Account().password, kXmlString);
    codec.EndRequest();
    job_.PostXmlRpc(codec.Request());
    codec.ParseResponse(job_.Response(), Txmlrpc::kStructMode);
    if (codec.Fault()) return codec.FaultText();
    description = codec.GetValue("description");
    link = codec.GetValue("link");
    return {};
  }
  void AdminLogin() override { job_.AdminLogin(); }
  std::string GetPage(const std::string& address) override {
    std::string text;
    job_.GetPage(address, text);
    return text;
  }
  bool CheckFileLink() const override { return job_.Settings().c_checkfilelink; }

private:
  Ttransbase& job_;
};

}  // namespace

std::string Ttransbase::GetPartAddresses(const std::string& postid, std::vector<std::string>& list, bool& fromList) {
  JobPartSource source(*this);
  return mirvanel::GetPartAddresses(source, postid, list, fromList);
}

bool ResolveAttachmentUrl(httpupload::THTTPSend2& client, std::string& address) {
  client.Clear();
  client.Reset();
  client.HTTPMethod("HEAD", address);
  // Only 200 and 302 count; the header lines are rejoined with CRLF for GetLocationHeader.
  if (client.ResultCode != 200 && client.ResultCode != 302) return false;
  std::string raw;
  for (const auto& line : client.Headers) raw += line + "\r\n";
  std::string location;
  GetLocationHeader(raw, location);
  if (!location.empty()) {
    // address changes only when the Location, resolved against it, is fetchable.
    const std::string resolved = ResolveAddress(address, location);
    // A redirect may not lead a part download anywhere but to the web.
    if (!IsFetchableAddress(resolved)) return false;
    address = resolved;
    return true;
  }
  // Without a Location the address is kept and accepted only when some header mentions
  // "attachment" in any letter case, such as a Content-Disposition.
  return LowerCase(raw).find("attachment") != std::string::npos;
}

}  // namespace mirvanel
