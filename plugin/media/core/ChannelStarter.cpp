/*
 * Creates audio channels on background threads, one std::thread per Attempt, with each Attempt
 * owned in attempts_ under mutex_. Begin cancels earlier attempts and starts Run. For an item
 * without a size, Run tries the library's file, URL and WMA opens in turn; for a sized item, it
 * tries a download read through PlayStreamFile first. It stores the result, or frees it if the
 * attempt was cancelled. The caller hears of completion through ready and claims the channel with
 * Take. Supersede frees unclaimed results, Reap joins settled threads, and the destructor cancels
 * and joins everything.
 */
#include "plugin/media/core/ChannelStarter.h"

namespace mirvanel::fennimo {

namespace {

constexpr std::uint32_t kUrlStreamFlags = 0x400000;

}  // namespace

// over is written by Run without the lock, but only after the result is stored. cancelled, taken,
// result and the published pointers are read and written under mutex_.
struct ChannelStarter::Attempt {
  std::uint64_t number = 0;
  std::thread thread;
  std::atomic<bool> over{false};
  bool cancelled = false;  // under mutex_
  bool taken = false;
  // Published under mutex_ while the attempt runs, so a cancel reaches them.
  std::shared_ptr<Tuserplaydown> download;
  // Borrowed from the StartedChannel that Run is building; it is set back to null before that
  // owner lets go of the file.
  PlayStreamFile* file = nullptr;
  StartedChannel result;
};

void FreeStartedChannel(AudioLibrary* library, StartedChannel& started) {
  if (started.file) started.file->Cancel();
  if (started.channel && library) {
    library->ChannelStop(started.channel);
    library->StreamFree(started.channel);
  }
  started.channel = 0;
  // Only now: the channel's thread no longer reads it.
  started.file.reset();
}

ChannelStarter::ChannelStarter(AudioLibrary* library) : library_(library) {}

ChannelStarter::~ChannelStarter() {
  // Attempts are moved out under the lock and joined after it, because each Run takes mutex_
  // itself, and joining while holding it would deadlock.
  std::list<std::unique_ptr<Attempt>> attempts;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& a : attempts_) Cancel(*a);
    attempts.swap(attempts_);
  }
  for (auto& a : attempts) {
    if (a->thread.joinable()) a->thread.join();
    FreeStartedChannel(library_, a->result);
  }
}

void ChannelStarter::Cancel(Attempt& attempt) {
  attempt.cancelled = true;
  if (attempt.file) attempt.file->Cancel();
  if (attempt.download) attempt.download->Abort();
}

std::uint64_t ChannelStarter::Begin(PlayRequest request, Ready ready) {
  // After Supersede every earlier attempt is cancelled, so Reap joins all those that are over.
  // Ones still running stay in attempts_ until a later Reap or the destructor.
  Supersede();
  Reap();
  auto attempt = std::make_unique<Attempt>();
  Attempt& a = *attempt;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& older : attempts_) Cancel(*older);
    // Numbers count up from 1 under the lock, so Take and Pending compare against a consistent
    // latest_; once Begin has answered 3, only 3 can be taken.
    a.number = ++latest_;
    attempts_.push_back(std::move(attempt));
  }
  // The thread starts only after the Attempt is in the list. The reference stays valid because
  // list nodes never move and an Attempt is destroyed only after its join.
  a.thread = std::thread(&ChannelStarter::Run, this, std::ref(a), std::move(request), std::move(ready));
  return a.number;
}

void ChannelStarter::Run(Attempt& a, PlayRequest request, Ready ready) {
  StartedChannel made;
  // Rechecked between the blocking library calls, so a cancel skips the remaining fallbacks.
  auto cancelled = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    return a.cancelled;
  };
  if (library_ && !cancelled()) {
    const char* address = request.address.c_str();
    // Without a size, the file, URL and WMA opens are tried in order, stopping at the first
    // nonzero handle.
    if (request.size == 0) {
      made.channel = library_->StreamCreateFile(address, 0);
      if (!made.channel && !cancelled()) made.channel = library_->StreamCreateUrl(address, kUrlStreamFlags);
      if (!made.channel && !cancelled()) made.channel = library_->WmaStreamCreateFile(address, 0);
    } else {
      made.download = std::make_shared<Tuserplaydown>(request.address, request.size, request.tempPath);
      made.download->SetTailFirst(request.tailFirst);
      made.file = std::make_unique<PlayStreamFile>(made.download, request.tempPath);
      bool go;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        a.download = made.download;
        a.file = made.file.get();
        go = !a.cancelled;
        if (go) made.download->Start();
      }
      // The callback-driven stream is made only when both the download and the file report that
      // they opened.
      if (go && made.download->Opened() && made.file->Opened())
        made.channel = library_->StreamCreateFileUser(&StreamFileProc, made.file.get(), 0);
      if (!made.channel) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          a.file = nullptr;
          a.download.reset();
        }
        made.download->Abort();
        made.download->WaitFor();
        made.file.reset();
        made.download.reset();
        // The fallback when the downloaded path gave no channel is the library's own URL open.
        if (!cancelled()) made.channel = library_->StreamCreateUrl(address, kUrlStreamFlags);
      }
    }
  }
  bool discard;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    a.file = nullptr;
    discard = a.cancelled;
    // If a cancel comes after this point, the channel stays in a.result, where Supersede or the
    // destructor frees it.
    if (!discard) a.result = std::move(made);
  }
  // Nothing else refers to made now, so it is freed outside the lock.
  if (discard) FreeStartedChannel(library_, made);
  // Set only after the result is stored, so Take, Reap and Supersede never act on a half-written
  // result.
  a.over = true;
  // A cancelled attempt never calls ready; a failed one does, with channel 0 in its result.
  if (!discard && ready) ready(a.number);
}

std::optional<StartedChannel> ChannelStarter::Take(std::uint64_t attempt) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An earlier number gets nothing even if its attempt has finished: after Begin answered 3,
  // Take(2) is empty.
  if (attempt != latest_) return std::nullopt;
  for (auto& a : attempts_) {
    if (a->number != attempt || !a->over || a->cancelled || a->taken) continue;
    // taken stops a second Take from handing out the moved-from result, and lets Reap join the
    // thread.
    a->taken = true;
    return std::move(a->result);
  }
  return std::nullopt;
}

void ChannelStarter::Supersede() {
  std::list<StartedChannel> unclaimed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& a : attempts_) {
      if (a->cancelled) continue;
      Cancel(*a);
      // Finished but untaken results are moved out and freed after unlocking. Running attempts
      // free their own result in Run, since cancelled is now set.
      if (a->over && !a->taken) unclaimed.push_back(std::move(a->result));
    }
  }
  for (StartedChannel& s : unclaimed) FreeStartedChannel(library_, s);
}

bool ChannelStarter::Pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& a : attempts_)
    if (a->number == latest_) return !a->over && !a->cancelled;
  return false;
}

void ChannelStarter::Reap() {
  std::list<std::unique_ptr<Attempt>> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = attempts_.begin(); it != attempts_.end();) {
      // Only settled attempts are removed. An attempt that is over but neither taken nor cancelled
      // stays, so Take can still find it.
      if ((*it)->over && ((*it)->taken || (*it)->cancelled)) {
        done.push_back(std::move(*it));
        it = attempts_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // over is set before ready runs, so a join here may wait for ready to return.
  for (auto& a : done)
    if (a->thread.joinable()) a->thread.join();
}

}  // namespace mirvanel::fennimo
