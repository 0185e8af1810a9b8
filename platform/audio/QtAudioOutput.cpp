/*
 * Connects the channel's thread to a QAudioSink running in a QThread of its own through a bounded
 * byte queue. write blocks until the queue has room, and the sink's PullDevice drains it through
 * take, which signals room_. The sink objects are created, controlled and deleted only through
 * inSinkThread, which runs a job in the sink's thread and blocks until it is done. start must
 * succeed before writing, because it sets the frame size and queue capacity.
 */
#include "platform/audio/QtAudioOutput.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <functional>

namespace mirvanel {

namespace {

// What the sink pulls from.
class PullDevice final : public QIODevice {
public:
  explicit PullDevice(QtAudioOutput& owner) : owner_(owner) {}
  // Sequential: the sink reads a stream and never seeks.
  bool isSequential() const override { return true; }

protected:
  // Hands over whatever is queued, possibly 0 bytes, without blocking the sink's thread.
  qint64 readData(char* data, qint64 max) override { return owner_.take(data, max); }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QtAudioOutput& owner_;
};

}  // namespace

void QtAudioOutput::inSinkThread(const std::function<void()>& job) {
  // Blocking lets the jobs capture locals by reference. A call from the sink's own thread would
  // deadlock.
  QMetaObject::invokeMethod(context_, job, Qt::BlockingQueuedConnection);
}

bool QtAudioOutput::start(uint32_t rate, int channels) {
  QAudioFormat format;
  format.setSampleRate(static_cast<int>(rate));
  format.setChannelCount(channels);
  format.setSampleFormat(QAudioFormat::Int16);
  QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull() || !device.isFormatSupported(format)) return false;
  bytesPerFrame_ = static_cast<size_t>(channels) * 2;
  // At 44100 Hz in stereo this is 11025 × 4 = 44100 bytes.
  capacity_ = rate / 4 * bytesPerFrame_;  // a quarter of a second

  thread_ = new QThread;
  context_ = new QObject;
  // Moving the context object makes invokeMethod run jobs in the new thread's event loop.
  context_->moveToThread(thread_);
  thread_->start();
  bool ok = false;
  inSinkThread([&] {
    sink_ = new QAudioSink(device, format);
    device_ = new PullDevice(*this);
    device_->open(QIODevice::ReadOnly);
    sink_->start(device_);
    // ok can be read after the blocking call returns.
    ok = sink_->error() == QAudio::NoError;
  });
  return ok;
}

QtAudioOutput::~QtAudioOutput() {
  // start never made the thread, so there is nothing to tear down.
  if (!thread_) return;
  inSinkThread([&] {
    if (sink_) sink_->stop();
    delete sink_;
    delete device_;
    delete context_;
  });
  // The event loop is stopped and joined only after its objects are gone.
  thread_->quit();
  thread_->wait();
  delete thread_;
}

int64_t QtAudioOutput::take(char* data, int64_t max) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = std::min(buffer_.size(), static_cast<size_t>(max));
  std::copy(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n), data);
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  // Wakes a writer waiting for room.
  room_.notify_all();
  return static_cast<int64_t>(n);
}

bool QtAudioOutput::write(const int16_t* samples, size_t frames) {
  const char* bytes = reinterpret_cast<const char*>(samples);
  size_t count = frames * bytesPerFrame_;
  std::unique_lock<std::mutex> lock(mutex_);
  size_t done = 0;
  while (done < count) {
    // A sink that takes nothing for this long has failed.
    if (!room_.wait_for(lock, std::chrono::seconds(2), [&] { return buffer_.size() < capacity_; })) return false;
    // Fills only up to capacity. With capacity 44100, 40000 queued and 10000 to write, 4100 go in
    // and the loop waits again.
    size_t n = std::min(count - done, capacity_ - buffer_.size());
    buffer_.insert(buffer_.end(), bytes + done, bytes + done + n);
    done += n;
  }
  return true;
}

int64_t QtAudioOutput::pendingFrames() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts only this queue, not what the sink has already taken.
  return static_cast<int64_t>(buffer_.size() / bytesPerFrame_);
}

void QtAudioOutput::pause() {
  inSinkThread([&] { sink_->suspend(); });
}

void QtAudioOutput::resume() {
  inSinkThread([&] { sink_->resume(); });
}

void QtAudioOutput::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Queued bytes are dropped, and a writer blocked on room is woken.
  buffer_.clear();
  room_.notify_all();
}

}  // namespace mirvanel
