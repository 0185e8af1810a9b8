// Play, stop, pause, the steps through the host's list and the volume.
#include "plugin/media/windows/Tfrmmain.h"

#include <QLabel>
#include <QSlider>

#include <cmath>

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "plugin/media/core/FileKind.h"
#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/PreviewStep.h"
#include "plugin/media/windows/Tfrmequal.h"

namespace mirvanel::fennimo {

// Counts every play in plays_, which PositionTick compares across PreviewNext to see whether the
// host started another song; the old playback is stopped before the caption and address change,
// and Play then starts from address_.
void Tfrmmain::PlayItem(const std::string& name, const std::string& address) {
  ++plays_;
  Stop();
  label3_->setText(QString::fromStdString(name));
  address_ = address;
  Play();
}

void Tfrmmain::Play() {
  // The size and name come from the host's current list entry; with no host or a failed lookup,
  // size stays 0 and the name stays empty.
  std::int64_t size = 0;
  itemName_.clear();
  if (IPluginHost_V1* host = context_.host) {
    TListFileRec record{};
    if (host->GetListFile(host->GetCurrentIndex(), &record) == 0) {
      size = record.size;
      itemName_ = std::string(RecordText(record.filename));
    }
  }
  if (!library_) return;
  // A paused channel is resumed in place instead of being reopened.
  if (current_.channel && library_->ChannelIsActive(current_.channel) == kAudioPaused) {
    library_->ChannelResume(current_.channel);
    return;
  }
  // Whatever state the old channel is in, ended included, it goes now.
  FreeChannel();
  // Superseding comes before the empty-address check, so an earlier start that is still pending is
  // set aside even when nothing new is requested.
  starter_->Supersede();
  if (address_.empty()) return;
  StopDownload();
  PlayRequest request;
  request.address = address_;
  request.size = size > 0 ? size : 0;
  // Every extension but .mp3 asks for the tail first, ignoring case: "a.ogg" gives true and
  // "A.MP3" gives false.
  request.tailFirst = !EqualsNoCase(ExtractFileExt(itemName_), ".mp3");
  request.tempPath = tempPath_;
  attempt_ = starter_->Begin(std::move(request), [this](std::uint64_t attempt) {
    // Queued to this object's thread, so FinishPlay runs later from the event loop and never
    // inside Begin.
    QMetaObject::invokeMethod(this, [this, attempt] { FinishPlay(attempt); }, Qt::QueuedConnection);
  });
}

void Tfrmmain::FinishPlay(std::uint64_t attempt) {
  // Only the latest attempt counts: a result for any attempt other than attempt_ is dropped here.
  if (attempt != attempt_ || !starter_) return;
  std::optional<StartedChannel> started = starter_->Take(attempt);
  if (!started) return;
  // The download is kept even when no channel came of it, so StopDownload can still abort it.
  if (started->download) download_ = started->download;
  if (!started->channel) {
    context_.prompts->ShowError(this, "재생할 수 없습니다. 잘못된 파일입니다.");
    return;
  }
  current_ = std::move(*started);
  equaliser_.AddEffects(*library_, current_.channel);
  // buffered_ is cleared so PositionTick reports buffering for the new channel, and the slider's
  // volume is applied before playback starts.
  buffered_ = false;
  VolumeChanged();
  library_->StreamPlay(current_.channel, false, 0);
  std::int64_t length = library_->StreamGetLength(current_.channel);
  // An unknown length is no length, never a negative one.
  duration_ = length > 0 ? static_cast<int>(std::lround(library_->ChannelBytes2Seconds(current_.channel, length))) : 0;
  SetGauge(duration_, 0);
}

void Tfrmmain::FreeChannel() { FreeStartedChannel(library_, current_); }

void Tfrmmain::Stop() {
  if (starter_) starter_->Supersede();
  FreeChannel();
}

void Tfrmmain::StopDownload() {
  if (!download_) return;
  download_->Abort();
  download_->WaitFor();
  download_.reset();
}

void Tfrmmain::Pause() {
  if (library_ && current_.channel && !library_->ChannelPause(current_.channel)) library_->ErrorGetCode();
}

void Tfrmmain::VolumeChanged() {
  if (library_ && current_.channel) library_->ChannelSetAttributes(current_.channel, 0, trackBar2_->value(), 0);
}

void Tfrmmain::Step(int direction) { StepPreview(context_.host, context_.settings.previewMusic, direction, this); }

void Tfrmmain::Next() { Step(1); }
void Tfrmmain::Previous() { Step(-1); }

void Tfrmmain::ShowEqualiser() {
  Tfrmequal dialog(*this, context_.applicationWindow ? context_.applicationWindow : this);
  dialog.exec();
}

}  // namespace mirvanel::fennimo
