// The position and render timers and seeking on the gauge.
#include "plugin/media/windows/Tfrmmain.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>

#include "common/PluginInterfaces.h"
#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/PaintFrame.h"
#include "plugin/media/windows/TSpectrum.h"

namespace mirvanel::fennimo {

// Callers check library_ first; a zero or negative byte position reads as 0 seconds, and any other
// position is rounded to whole seconds.
int Tfrmmain::PositionSeconds() const {
  std::int64_t bytes = library_->ChannelGetPosition(current_.channel);
  return bytes > 0 ? static_cast<int>(std::lround(library_->ChannelBytes2Seconds(current_.channel, bytes))) : 0;
}

void Tfrmmain::PositionTick() {
  if (!library_) return;
  // No channel counts as stopped, so only bitBtn_[0] is enabled then; bitBtn_[2] needs a state
  // that is neither stopped nor paused.
  int s = current_.channel ? library_->ChannelIsActive(current_.channel) : kAudioStopped;
  bitBtn_[0]->setEnabled(s == kAudioStopped || s == kAudioPaused);
  bitBtn_[1]->setEnabled(s != kAudioStopped);
  bitBtn_[2]->setEnabled(s != kAudioStopped && s != kAudioPaused);
  if (s != kAudioPlaying || duration_ <= 0) return;

  int p = PositionSeconds();
  // The upper bound is at least 1 so the clamp range stays valid when gaugeMaximum_ is 0.
  progressBar1_->setValue(std::clamp(p, 0, std::max(gaugeMaximum_, 1)));
  // p = 125 with duration_ = 240 shows "2분 05초 / 4분 00초".
  label2_->setText(QString::asprintf("%d분 %.2d초 / %d분 %.2d초", p / 60, p % 60, duration_ / 60, duration_ % 60));
  // Within the last second the host is asked for the next item: at 239 of 240 seconds this fires.
  if (p >= duration_ - 1 && context_.host) {
    std::uint64_t plays = plays_;
    context_.host->PreviewNext("plug_fennimo");
    // The host may have started the next song inside that call: this tick is over.
    if (plays != plays_) return;
  }
  if (buffered_) return;
  int percent = -1;
  // A running download gives its own counts, and otherwise the stream's file positions are used:
  // 3,000,000 of 4,000,000 bytes gives 75.
  if (download_) {
    std::int64_t size = download_->Size();
    if (size > 0) percent = static_cast<int>(std::lround(download_->Downloaded() * 100.0 / size));
  } else {
    std::int64_t total = library_->StreamGetFilePosition(current_.channel, kAudioFilePosEnd);
    std::int64_t arrived = library_->StreamGetFilePosition(current_.channel, kAudioFilePosDownload);
    if (total > 0 && arrived >= 0) percent = static_cast<int>(std::lround(arrived * 100.0 / total));
  }
  if (percent < 0) return;  // no total known: no percentage
  // Reaching 100 clears the label and sets buffered_, which stops these checks until FinishPlay
  // clears it again.
  if (percent >= 100) {
    label4_->clear();
    buffered_ = true;
  } else {
    label4_->setText(QString::asprintf("버퍼링...%d%%/100%%", percent));
  }
}

void Tfrmmain::RenderTick() {
  if (!library_ || !current_.channel || library_->ChannelIsActive(current_.channel) != kAudioPlaying) return;
  std::array<float, TSpectrum::kValues> values{};
  // A failed fetch draws silence, never the last frame's memory.
  if (library_->ChannelGetData(current_.channel, values.data(), kAudioDataFft1024) < 0) values.fill(0.0f);
  spectrum_->Draw(paintFrame_->Frame(), values.data(), 0, 0);
  paintFrame_->update();
}

void Tfrmmain::SeekAt(int x) {
  if (!library_ || !current_.channel || library_->ChannelIsActive(current_.channel) != kAudioPlaying) return;
  int width = progressBar1_->width();
  if (width <= 0) return;  // a collapsed gauge has no positions
  // The click's x maps linearly onto the gauge, in 64 bits so x * gaugeMaximum_ cannot overflow: x
  // = 150 on a width of 300 with a maximum of 240 gives 120 seconds.
  int t = std::clamp(static_cast<int>(static_cast<std::int64_t>(x) * gaugeMaximum_ / width), 0, gaugeMaximum_);
  if (download_) {
    // A seek past what has been downloaded is refused and the gauge snaps back: a 4,000,000-byte
    // file at t = 120 of 240 needs 2,000,000 bytes.
    std::int64_t needed = duration_ >= 1 ? download_->Size() * t / duration_ : 0;
    if (download_->Downloaded() < needed) {
      progressBar1_->setValue(std::clamp(PositionSeconds(), 0, std::max(gaugeMaximum_, 1)));
      return;
    }
  }
  library_->ChannelSetPosition(current_.channel, library_->ChannelSeconds2Bytes(current_.channel, t));
}

bool Tfrmmain::eventFilter(QObject* watched, QEvent* event) {
  // Only left-button releases on the gauge seek, and every event still goes on to the base filter.
  if (watched == progressBar1_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) SeekAt(static_cast<int>(mouse->position().x()));
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace mirvanel::fennimo
