// Makes the player's channels off the window thread: the audio library may
// wait up to 15 s for a stream's first bytes. Each attempt runs on a thread of
// its own; a newer attempt or Supersede cancels the one before, whose channel,
// if it still came, is freed rather than handed out. Threads are joined here,
// never left to end by themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "plugin/media/core/PlayStreamFile.h"
#include "plugin/media/core/Tuserplaydown.h"

namespace mirvanel::fennimo {

struct PlayRequest {
  std::string address;
  std::int64_t size = 0;  // 0: the host had no size, the library opens the address itself
  bool tailFirst = true;
  std::string tempPath;
};

// A channel and, for a downloaded item, what it reads from. Free the channel
// before the file, the file before the download.
struct StartedChannel {
  AudioHandle channel = 0;
  std::shared_ptr<Tuserplaydown> download;
  std::unique_ptr<PlayStreamFile> file;
};

// StreamFree after cancelling the file's waits, then the file; the download stays.
void FreeStartedChannel(AudioLibrary* library, StartedChannel& started);

class ChannelStarter {
public:
  using Ready = std::function<void(std::uint64_t attempt)>;

  explicit ChannelStarter(AudioLibrary* library);
  // Cancels and joins every attempt; a channel never taken is freed.
  ~ChannelStarter();
  ChannelStarter(const ChannelStarter&) = delete;
  ChannelStarter& operator=(const ChannelStarter&) = delete;

  // Starts an attempt and answers its number. ready runs on the attempt's
  // thread once it is over, whatever came of it; the caller then Takes.
  std::uint64_t Begin(PlayRequest request, Ready ready);
  // The outcome of the latest attempt if it is that one and it is over
  // (channel 0 when none could be made); nothing otherwise.
  std::optional<StartedChannel> Take(std::uint64_t attempt);
  // Cancels the latest attempt (a Stop, another item).
  void Supersede();
  bool Pending() const;

private:
  struct Attempt;
  void Run(Attempt& attempt, PlayRequest request, Ready ready);
  void Cancel(Attempt& attempt);  // under mutex_
  void Reap();

  AudioLibrary* library_;
  mutable std::mutex mutex_;
  std::list<std::unique_ptr<Attempt>> attempts_;
  std::uint64_t latest_ = 0;
};

}  // namespace mirvanel::fennimo
