// The frame of every background blog job (upload, download, delete, move,
// catalogue rebuild, seed jobs): its own thread, its own copy of the account,
// a progress record the windows read, cancellation, waits, messages to a
// target window, and the speed and throttle rule of the data callbacks.
//
// A job is built on the creator's thread, given its targets and job, then
// started; its thread runs Execute once. The job never frees itself: a
// TJobList owns it and joins the thread before the object goes. Cancel sets an
// atomic flag, wakes every wait and aborts the socket in use, so a job stops
// at once however it is blocked.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ComPtr.h"
#include "common/WindowMessages.h"
#include "common/httpupload/THTTPSend2.h"
#include "engine/CancelSignal.h"
#include "engine/TAdminLogin.h"
#include "engine/TransferClock.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttransrec.h"
#include "engine/Txmlrpc.h"
#include "platform/MessageTarget.h"

namespace mirvanel {

class TPluginList;
struct TtistoryAccount;

// The title of the raw HTTP log entries (kMsgRawLog).
inline constexpr const char* kRawLogTitle = "Trans Raw HTTP";

// HEADs an attachment address: a Location (resolved against the address and
// only when it is http or https) replaces it; without one the address stands
// when the headers speak of an attachment. False for any status but 200 and
// 302.
bool ResolveAttachmentUrl(httpupload::THTTPSend2& client, std::string& address);

// The account fields a job copies when it is made; a later login does not
// reach a running job.
struct TtransAccount {
  std::string loginurl;
  std::string blogid;
  std::string apiurl;
  std::string userid;
  std::string password;

  // The fields of the logged-in account (Ttistory::Account(), a consistent copy).
  static TtransAccount From(const TtistoryAccount& account);
};

// What a job is, for the windows that count and colour transfers by kind.
enum class JobKind { Upload, Download, SeedDownload, Other };

class Ttransbase {
public:
  using THTTPSend2 = httpupload::THTTPSend2;
  static constexpr int kTries = 2;
  static constexpr int kRetryWaitSeconds = 3;

  explicit Ttransbase(TtransAccount account);
  // The owner joins first (TJobList does); a thread still running here is
  // cancelled hard and joined, which is only safe before the subclass's own
  // members are gone, so subclasses that own data Execute uses call Join in
  // their destructors.
  virtual ~Ttransbase();
  Ttransbase(const Ttransbase&) = delete;
  Ttransbase& operator=(const Ttransbase&) = delete;

  // Upload, download and seed download jobs say so; every other job is Other.
  virtual JobKind Kind() const noexcept { return JobKind::Other; }

  // --- Set by the creator before Start ---
  // The window that receives 2026 and the subclass's messages.
  void SetTarget(std::shared_ptr<MessageTarget> target) { target_ = std::move(target); }
  // The main window, which appends the raw HTTP log (2034) to the debug log.
  void SetLogSink(std::shared_ptr<MessageTarget> sink) { logSink_ = std::move(sink); }
  // The plug-in manager's list as it stands when the job is made.
  void SetPlugins(std::shared_ptr<const TPluginList> plugins);
  void SetClock(std::shared_ptr<TransferClock> clock) { clock_ = std::move(clock); }
  // Read live while the job runs; the program's settings unless set. The
  // settings object outlives every job.
  void SetSettings(const TSimpleConfig* settings) { settings_ = settings; }
  // The end notification: called once on the job's thread as its very last
  // act, after Execute has returned (finished, failed or cancelled alike) and
  // Finished() is true; the job touches nothing of itself afterwards. It must
  // not block: a window queues it for its own thread. A job never started
  // never calls it.
  void SetOnFinished(std::function<void(Ttransbase*)> onFinished) { onFinished_ = std::move(onFinished); }

  // Runs Execute on a new thread; a second call does nothing.
  void Start();
  // soft: the request in progress may finish, for kSoftCancelGraceMs at most,
  // then its socket is aborted; otherwise at once. Either way every later
  // check sees the job terminated.
  void Cancel(bool soft);
  static constexpr int kSoftCancelGraceMs = 3000;
  // A cancel was asked for (the job's loops test it between items and parts).
  bool GetTerminated() const noexcept { return cancel_.IsSet(); }
  // Execute has returned.
  bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }
  bool Started() const noexcept { return thread_.joinable() || Finished(); }
  // Waits for the thread; never call from a thread the job may be sending a
  // message to (close that target first).
  void Join();

  // The transfer view removes a finished job's row when this is set.
  bool AutoRemove() const noexcept { return autoRemove_.load(std::memory_order_acquire); }
  void SetAutoRemove(bool on) noexcept { autoRemove_.store(on, std::memory_order_release); }

  Ttransrec& Record() noexcept { return record_; }
  const Ttransrec& Record() const noexcept { return record_; }
  std::int32_t ErrorCount() const noexcept { return errorCount_.load(std::memory_order_acquire); }
  const TtransAccount& Account() const noexcept { return account_; }
  const TSimpleConfig& Settings() const noexcept { return *settings_; }

  // --- Blog requests on the job's own client. Once the job is terminated
  // they send nothing, leave the response empty and fail, so no caller takes
  // an earlier reply for the answer to its request. ---

  // POSTs an XML-RPC request to the API address: up to two tries, each
  // followed by a 3-second wait unless it answered 200. True on 200. The
  // reply is in Response() for the codec.
  bool PostXmlRpc(const std::string& request);
  // The admin login form, skipped while the last accepted login is fresh.
  bool AdminLogin();
  // GETs a page: up to two tries with a 3-second wait after a failed one.
  bool GetPage(const std::string& address, std::string& text);
  // The codec's fault text of the last reply read.
  std::string FaultText() const { return codec_.FaultText(); }
  // The addresses of a stored file's parts from its index post; the error
  // text, empty on success.
  std::string GetPartAddresses(const std::string& postid, std::vector<std::string>& list, bool& fromList);

  const std::string& Response() const noexcept { return response_; }
  Txmlrpc& Codec() noexcept { return codec_; }
  THTTPSend2& Http() noexcept { return http_; }

protected:
  virtual void Execute() = 0;

  // Waits up to seconds, returning early once the job is terminated; false
  // when it was.
  bool Wait(int seconds);
  // Message 2026 to the target: wParam this job, lParam the text during the call.
  void SetStatusText(const std::string& text);
  void AddError() noexcept { errorCount_.fetch_add(1, std::memory_order_acq_rel); }

  // Data callbacks: plug-in hooks, bytes done, speed and throttle, in that
  // order. Upload passes the Base64 text about to be sent and the raw file
  // bytes it holds; download the bytes just received and the output file's
  // position after writing them.
  void UploadData(std::uint8_t* text, std::int32_t count, std::int64_t rawBytes);
  void DownloadData(std::uint8_t* data, std::int32_t count, std::int64_t filePosition);
  // A new file starts: the speed is measured from its first block on.
  void ResetSpeed();

  // Called by Cancel(false) from another thread: aborts a socket in use.
  void AddAbortHook(std::function<void()> hook);

  TransferClock& Clock() const noexcept { return *clock_; }
  CancelSignal& CancelFlag() noexcept { return cancel_; }
  // Sends the raw log of one call to the log sink.
  void SendRawLog(const std::string& text);

  MessageTarget* Target() const noexcept { return target_.get(); }

private:
  void Run();
  void AbortRequests();
  void JoinGrace();
  // Asks every plug-in that has the transfer hook about one block; true when
  // one of them exempted it from the rate limit.
  bool CallHooks(bool upload, std::uint8_t* data, std::int32_t count);
  void MeasureSpeed();
  void Throttle(std::int64_t count, std::int32_t limitMiB);

  TtransAccount account_;
  THTTPSend2 http_;
  std::string response_;
  Txmlrpc codec_;
  TAdminLogin adminLogin_;
  Ttransrec record_;
  std::shared_ptr<MessageTarget> target_;
  std::shared_ptr<MessageTarget> logSink_;
  std::shared_ptr<const TPluginList> plugins_;
  std::shared_ptr<TransferClock> clock_;
  const TSimpleConfig* settings_;
  std::function<void(Ttransbase*)> onFinished_;

  CancelSignal cancel_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> autoRemove_{false};
  std::atomic<std::int32_t> errorCount_{0};
  std::thread thread_;

  std::mutex abortMutex_;
  std::vector<std::function<void()>> abortHooks_;
  // Set once Execute has returned: ends a soft cancel's grace early.
  CancelSignal executed_;
  std::thread grace_;  // under abortMutex_

  // Worker thread only.
  std::vector<ComPtr<ITransferPlugin_V1>> hooks_;
  std::int64_t speedTick_ = 0;
  std::int64_t speedBytes_ = 0;
  std::int64_t throttleTick_ = 0;
  std::int64_t throttleCount_ = 0;
};

}  // namespace mirvanel
