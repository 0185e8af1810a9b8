// The music player the host docks into its preview area. Plays through the
// sound library beside the plug-in; a stored file arrives through
// Tuserplaydown while the library reads it. Channels are made off the window
// thread (ChannelStarter) and handed over here.
#pragma once

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioLibraryLoader.h"
#include "plugin/media/core/ChannelStarter.h"
#include "plugin/media/core/EqualiserState.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

namespace mirvanel::fennimo {

struct FennimoContext;
class PaintFrame;
class TSpectrum;

class Tfrmmain final : public QWidget {
public:
  static constexpr int kPositionIntervalMs = 600;
  static constexpr int kRenderIntervalMs = 33;

  explicit Tfrmmain(FennimoContext& context);
  ~Tfrmmain() override;

  // A borderless child of parent, shown.
  void Dock(QWidget* parent);
  // Stops, hides and leaves the parent; the window stays for the next song.
  void Detach();
  bool IsDocked() const { return parentWidget() != nullptr; }

  void PlayItem(const std::string& name, const std::string& address);
  void Play();
  void Stop();
  void Pause();
  void Previous();
  void Next();
  void VolumeChanged();
  void ShowEqualiser();
  void PositionTick();
  void RenderTick();
  // A click on the gauge at x: refused while those bytes have not arrived.
  void SeekAt(int x);

  AudioLibrary* Audio() const { return library_; }
  AudioHandle Channel() const { return current_.channel; }
  int Duration() const { return duration_; }
  bool Starting() const { return starter_ && starter_->Pending(); }
  EqualiserState& Equaliser() { return equaliser_; }
  const std::shared_ptr<Tuserplaydown>& Download() const { return download_; }
  TSpectrum& Spectrum() { return *spectrum_; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildControls();
  void LoadLibrary();
  void FinishPlay(std::uint64_t attempt);
  void FreeChannel();
  void StopDownload();
  void Step(int direction);
  int PositionSeconds() const;
  void SetGauge(int maximum, int value);

  FennimoContext& context_;
  std::string tempPath_;
  std::string address_;
  std::string itemName_;
  int duration_ = 0;
  bool buffered_ = false;
  EqualiserState equaliser_;

  std::unique_ptr<AudioLibraryLoader> loader_;
  AudioLibrary* library_ = nullptr;  // null: the player never plays
  bool initialised_ = false;
  std::unique_ptr<ChannelStarter> starter_;
  std::uint64_t attempt_ = 0;
  StartedChannel current_;
  std::shared_ptr<Tuserplaydown> download_;
  std::unique_ptr<TSpectrum> spectrum_;
  std::uint64_t plays_ = 0;  // counts PlayItem calls, so a tick sees when one ran inside it

  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  PaintFrame* paintFrame_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  int gaugeMaximum_ = 0;
  QPushButton* bitBtn_[6] = {};
  QSlider* trackBar2_ = nullptr;
  QTimer positionTimer_;
  QTimer timerRender_;
};

}  // namespace mirvanel::fennimo
