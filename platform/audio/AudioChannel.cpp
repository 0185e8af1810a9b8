/*
 * Plays one stream on a thread of its own. start() launches run(), which opens the source and
 * decoder and hands the result back through opening_ and openResult_ under mutex_. run() then
 * enters loop(). Control calls from other threads (play, pause, resume, stop, setPosition) only
 * change state_ or post seekRequest_ under mutex_ and notify wake_. loop() waits on wake_, serves
 * seeks, decodes blocks, runs them through the equaliser bands, spectrum tap and volume into
 * 16-bit PCM, and writes that to the output. Byte positions count 16-bit samples, so one frame is
 * channels × 2 bytes.
 */
#include "platform/audio/AudioChannel.h"

#include <algorithm>
#include <cmath>

namespace mirvanel {

AudioChannel::AudioChannel(std::unique_ptr<AudioSource> source)
    : source_(std::move(source)), reader_(*source_, *this) {}

// Joins the thread before any member is destroyed, so the thread never touches freed state.
AudioChannel::~AudioChannel() { shutdown(); }

AudioError AudioChannel::start(std::chrono::milliseconds timeLimit) {
  // The thread starts before the lock is taken. run() sets opening_ under the same mutex, so the
  // predicate below cannot miss that change.
  thread_ = std::thread(&AudioChannel::run, this);
  std::unique_lock<std::mutex> lock(mutex_);
  if (!wake_.wait_for(lock, timeLimit, [&] { return !opening_; })) {
    // On timeout, cancel_ makes keepWaiting() return false and loop() exit. The thread keeps
    // running until shutdown() joins it.
    cancel_ = true;
    wake_.notify_all();
    return AudioError::Timeout;
  }
  return openResult_;
}

// The flags are set under mutex_ so every waiter on wake_ sees them. joinMutex_ lets only one
// caller join at a time. A later call finds the thread no longer joinable and returns.
void AudioChannel::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    shutDown_ = true;
    cancel_ = true;
    state_ = kAudioStopped;
    wake_.notify_all();
  }
  std::lock_guard<std::mutex> join(joinMutex_);
  if (thread_.joinable()) thread_.join();
}

bool AudioChannel::keepWaiting() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Sleeps at most 10 ms, or less if a cancel or seek is posted. It returns false as soon as
  // either one is pending.
  wake_.wait_for(lock, std::chrono::milliseconds(10), [&] { return cancel_ || seekRequest_ >= 0; });
  return !cancel_ && seekRequest_ < 0;
}

void AudioChannel::run() {
  // FileOpen stands when the source itself failed to open.
  AudioError error = AudioError::FileOpen;
  bool ok = source_->open();
  if (ok) {
    decoder_ = AudioDecoder::open(reader_, &error);
    ok = decoder_ != nullptr;
    // A decoder failure that is not a timeout reports the source's own failure, when it has one,
    // in place of the decoder's code.
    if (!ok && error != AudioError::Timeout && source_->failure() != AudioError::Ok) error = source_->failure();
  }
  if (ok) {
    rate_ = decoder_->rate();
    channels_ = decoder_->channels();
    lengthFrames_ = decoder_->lengthFrames();
  }
  stalled_ = false;
  {
    // Publishes the open result; start() may return as soon as this block ends.
    std::lock_guard<std::mutex> lock(mutex_);
    opening_ = false;
    openResult_ = ok ? AudioError::Ok : error;
    wake_.notify_all();
  }
  if (ok) loop();
  std::unique_ptr<AudioOutput> output;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The output is taken under the lock and destroyed outside it. Teardown runs output, then
    // decoder, then source.
    output = std::move(output_);
  }
  output.reset();
  decoder_.reset();
  source_->close();
}

void AudioChannel::loop() {
  std::vector<float> block(kBlockFrames * static_cast<size_t>(channels_));
  std::vector<int16_t> pcm;
  // pcmFrames stays non-zero after a failed write, so the same block is written again on the next
  // pass.
  size_t pcmFrames = 0;   // processed but not yet written
  bool broken = false;    // the decoder's read was broken off: open it anew
  bool idle = false;      // the output was paused or flushed while not playing
  int64_t origin = 0;     // frame of the last seek
  int64_t written = 0;    // frames handed to the output since then
  for (;;) {
    int64_t seekTo = -1;
    uint64_t seekServed = 0;
    AudioOutput* output = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Waits while there is no cancel, no seek and no play. The output is flushed (stopped) or
      // paused (paused) once per idle spell, with the lock released around the output call.
      while (!cancel_ && seekRequest_ < 0 && state_ != kAudioPlaying) {
        if (output_ && !idle) {
          bool stopped = state_ == kAudioStopped;
          AudioOutput* out = output_.get();
          lock.unlock();
          stopped ? out->flush() : out->pause();
          lock.lock();
          idle = true;
          continue;
        }
        wake_.wait(lock);
      }
      // cancel_ wins over any pending seek or play.
      if (cancel_) return;
      if (seekRequest_ >= 0) {
        seekTo = seekRequest_;
        // seekServed records the counter value taken with the request. Example: two setPosition
        // calls take numbers 3 and 4 before the loop runs. The loop serves only the later frame
        // and sets seekDone_ to 4, which releases both waiters.
        seekServed = seekAsked_;
        seekRequest_ = -1;
      }
      output = output_.get();
    }

    if (seekTo >= 0) {
      pcmFrames = 0;
      // A broken decoder cannot seek, so it is built anew at the target frame.
      bool ok = broken ? reopen(seekTo) : decoder_->seek(seekTo);
      if (!ok && reader_.brokenOff()) broken = true;
      if (ok) {
        broken = false;
        origin = seekTo;
        written = 0;
        positionFrames_ = seekTo;
        // Drops audio still queued for the old position.
        if (output) output->flush();
      }
      stalled_ = false;
      std::lock_guard<std::mutex> lock(mutex_);
      if (ok) ended_ = false;
      seekOk_ = ok;
      seekDone_ = seekServed;
      wake_.notify_all();
      continue;
    }

    if (idle) {
      output->resume();
      idle = false;
    }
    if (pcmFrames == 0) {
      int64_t n = -1;
      // origin + written is the first frame not yet handed to the output, so playback resumes
      // where it was cut off.
      if (broken && reopen(origin + written)) broken = false;
      if (!broken) n = decoder_->read(block.data(), kBlockFrames);
      if (n < 0 && reader_.brokenOff()) {
        broken = true;
        // Goes round again so a cancel or seek posted meanwhile is seen before the retry.
        continue;
      }
      if (n <= 0) {
        // The source said it has ended (or the data cannot be decoded).
        stalled_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        // ended_ makes the next play() start from frame 0.
        if (state_ == kAudioPlaying) {
          state_ = kAudioStopped;
          ended_ = true;
        }
        continue;
      }
      int64_t length = decoder_->lengthFrames();
      // Some decoders learn the length only while decoding, so it is refreshed after every block.
      if (length >= 0) lengthFrames_ = length;
      process(block.data(), static_cast<size_t>(n), &pcm);
      pcmFrames = static_cast<size_t>(n);
    }
    if (!output->write(pcm.data(), pcmFrames)) {
      std::lock_guard<std::mutex> lock(mutex_);
      // A failed write stops playback.
      state_ = kAudioStopped;
      continue;
    }
    written += static_cast<int64_t>(pcmFrames);
    pcmFrames = 0;
    // Position is the count of frames heard, not just handed over, and never below origin.
    // Example: origin 44100, written 2048 and 1500 frames pending give 44648.
    positionFrames_ = std::max<int64_t>(origin, origin + written - output->pendingFrames());
  }
}

// Rebuilds the decoder from byte 0 after a broken-off read, then seeks to frame.
bool AudioChannel::reopen(int64_t frame) {
  decoder_.reset();
  reader_.clearBrokenOff();
  if (!reader_.seek(0)) return false;
  AudioError error;
  decoder_ = AudioDecoder::open(reader_, &error);
  if (!decoder_) return false;
  // rate_ and channels_ are fixed once open: the output and block size rest on them, so a decoder
  // reporting otherwise is refused.
  if (decoder_->rate() != rate_ || decoder_->channels() != channels_) {
    decoder_.reset();
    return false;
  }
  if (frame == 0 || decoder_->seek(frame)) return true;
  decoder_.reset();
  return false;
}

void AudioChannel::process(float* block, size_t frames, std::vector<int16_t>* pcm) {
  {
    // bandsMutex_ guards against setEqualiser and addEqualiser calls from other threads.
    std::lock_guard<std::mutex> lock(bandsMutex_);
    for (Band& band : bands_) band.filter.process(block, frames, channels_);
  }
  // The tap sees the equalised samples before volume scaling.
  tap_.push(block, frames, channels_);
  float volume = volume_;
  size_t count = frames * static_cast<size_t>(channels_);
  pcm->resize(count);
  // Scaled by 32768 both ways, so that a flat equaliser at full volume gives
  // back the very samples it was given.
  for (size_t i = 0; i < count; ++i) {
    // Example: 0.5 at full volume gives 16384. A sample of 1.0 gives 32768, which clamps to 32767.
    long v = std::lrint(block[i] * volume * 32768.0f);
    (*pcm)[i] = static_cast<int16_t>(std::clamp<long>(v, -32768, 32767));
  }
}

int AudioChannel::state() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Stalled is reported only while playing.
  if (state_ == kAudioPlaying && stalled_) return kAudioStalled;
  return state_;
}

AudioError AudioChannel::play(AudioOutputFactory& outputs, bool restart) {
  bool needOutput;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (shutDown_) return AudioError::Handle;
    needOutput = !output_;
  }
  if (needOutput) {
    // The output is opened outside the lock. If another play set output_ meanwhile, that one is
    // kept and this one is discarded.
    std::unique_ptr<AudioOutput> output = outputs.open(rate_, channels_);
    if (!output) return AudioError::Driver;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!output_) output_ = std::move(output);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // shutDown_ is checked again because shutdown() may have run while the output was opening.
  if (shutDown_) return AudioError::Handle;
  // A stream that has ended starts again from its beginning.
  if (restart || ended_) {
    // Posts a seek to frame 0 without waiting for it to finish.
    seekRequest_ = 0;
    ++seekAsked_;
    ended_ = false;
  }
  state_ = kAudioPlaying;
  wake_.notify_all();
  return AudioError::Ok;
}

AudioError AudioChannel::pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Pausing twice gives Already; pausing a stopped channel gives NotPlaying.
  if (state_ == kAudioPaused) return AudioError::Already;
  if (state_ != kAudioPlaying) return AudioError::NotPlaying;
  state_ = kAudioPaused;
  wake_.notify_all();
  return AudioError::Ok;
}

AudioError AudioChannel::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Resume only works from paused; a stopped channel needs play().
  if (state_ != kAudioPaused) return AudioError::NotPlaying;
  state_ = kAudioPlaying;
  wake_.notify_all();
  return AudioError::Ok;
}

AudioError AudioChannel::stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  state_ = kAudioStopped;
  wake_.notify_all();
  return AudioError::Ok;
}

int64_t AudioChannel::lengthBytes() const {
  int64_t frames = lengthFrames_;
  return frames < 0 ? -1 : frames * bytesPerFrame();
}

AudioError AudioChannel::setPosition(int64_t bytes, std::chrono::milliseconds timeLimit) {
  if (bytes < 0) return AudioError::Position;
  // Integer division drops a partial frame. Example: stereo has 4 bytes per frame, so 10 bytes
  // give frame 2. A frame equal to the known length is accepted.
  int64_t frame = bytes / bytesPerFrame();
  int64_t length = lengthFrames_;
  if (length >= 0 && frame > length) return AudioError::Position;
  std::unique_lock<std::mutex> lock(mutex_);
  if (shutDown_) return AudioError::Handle;
  seekRequest_ = frame;
  uint64_t mine = ++seekAsked_;
  wake_.notify_all();
  // The wait ends when this request or a later one has been served. On timeout the request stays
  // posted.
  if (!wake_.wait_for(lock, timeLimit, [&] { return cancel_ || seekDone_ >= mine; })) return AudioError::Timeout;
  if (cancel_) return AudioError::Handle;
  return seekOk_ ? AudioError::Ok : AudioError::Position;
}

double AudioChannel::bytesToSeconds(int64_t bytes) const {
  // Example: 176400 bytes of stereo at 44100 Hz is 1.0 second.
  return static_cast<double>(bytes) / (static_cast<double>(rate_) * static_cast<double>(bytesPerFrame()));
}

int64_t AudioChannel::secondsToBytes(double seconds) const {
  // Zero, negative and NaN seconds all give 0.
  if (!(seconds > 0)) return 0;
  double frames = std::floor(seconds * rate_);
  // The cap keeps the cast and the multiplication within int64_t; beyond it the result is -1.
  if (frames > 9.0e15) return -1;
  return static_cast<int64_t>(frames) * bytesPerFrame();
}

int64_t AudioChannel::filePosition(int mode) const {
  return mode == kAudioFilePosDownload ? source_->downloaded() : source_->size();
}

int AudioChannel::addEqualiser() {
  std::lock_guard<std::mutex> lock(bandsMutex_);
  if (bands_.size() >= kMaxEqualisers) return -1;
  int index = static_cast<int>(bands_.size());
  // A new band gets the default centre for its index and zero gain, so it leaves the sound
  // unchanged.
  Band band{{PeakingFilter::DefaultCenter(index), PeakingFilter::kDefaultBandwidth, 0.0f}, {}};
  PeakingFilter::Fit(&band.params, rate_);
  band.filter.configure(band.params, rate_);
  bands_.push_back(band);
  return index;
}

bool AudioChannel::equaliser(int index, AudioEqParams* params) {
  std::lock_guard<std::mutex> lock(bandsMutex_);
  if (index < 0 || index >= static_cast<int>(bands_.size())) return false;
  *params = bands_[static_cast<size_t>(index)].params;
  return true;
}

AudioError AudioChannel::setEqualiser(int index, AudioEqParams params) {
  // Fit may adjust params for rate_; when it returns false the parameters are refused before any
  // band is touched.
  if (!PeakingFilter::Fit(&params, rate_)) return AudioError::IllegalParam;
  std::lock_guard<std::mutex> lock(bandsMutex_);
  if (index < 0 || index >= static_cast<int>(bands_.size())) return AudioError::Handle;
  Band& band = bands_[static_cast<size_t>(index)];
  band.params = params;
  band.filter.configure(params, rate_);
  return AudioError::Ok;
}

}  // namespace mirvanel
