/*
 * Builds the player window's controls and loads the audio library. The position and render timers
 * start only if the library loads, matches kAudioLibraryVersion and initialises. The spectrum
 * image gets the paint frame's fixed size and takes its colours from the window palette. Teardown
 * follows a fixed order: stop the timers, save settings, free the channel, join the
 * ChannelStarter, free the library once, then stop the download and remove the temporary stream
 * file.
 */
#include "plugin/media/windows/Tfrmmain.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/PaintFrame.h"
#include "plugin/media/windows/TSpectrum.h"

namespace mirvanel::fennimo {

namespace {

constexpr int kSpectrumWidth = 129;
constexpr int kSpectrumHeight = 40;

}  // namespace

Tfrmmain::Tfrmmain(FennimoContext& context) : QWidget(nullptr), context_(context) {
  setObjectName("Tfrmmain");
  // The temporary stream file that the destructor unlinks.
  tempPath_ = context_.workFolder + "__streamtemp__";
  setAutoFillBackground(true);
  BuildControls();

  equaliser_.Load(context_.Store());
  // The gauge's events are routed through this window's eventFilter.
  progressBar1_->installEventFilter(this);

  spectrum_ = std::make_unique<TSpectrum>(kSpectrumWidth, kSpectrumHeight);
  // A heightLimit of 39 keeps the tallest bar one pixel short of the 40-pixel image height.
  spectrum_->heightLimit = kSpectrumHeight - 1;
  spectrum_->backColor = palette().color(QPalette::Window);
  spectrum_->barColor = palette().color(QPalette::Highlight);

  positionTimer_.setInterval(kPositionIntervalMs);
  timerRender_.setInterval(kRenderIntervalMs);
  connect(&positionTimer_, &QTimer::timeout, this, [this] { PositionTick(); });
  connect(&timerRender_, &QTimer::timeout, this, [this] { RenderTick(); });
  // Called last, after the timers are set up, because a successful load starts them.
  LoadLibrary();
}

void Tfrmmain::BuildControls() {
  label1_ = new QLabel("소리크기", this);
  label1_->setObjectName("Label1");
  label2_ = new QLabel(this);
  label2_->setObjectName("Label2");
  label3_ = new QLabel(this);
  label3_->setObjectName("Label3");
  label4_ = new QLabel(this);
  label4_->setObjectName("Label4");
  paintFrame_ = new PaintFrame(this);
  paintFrame_->setFixedSize(kSpectrumWidth, kSpectrumHeight);
  progressBar1_ = new QProgressBar(this);
  progressBar1_->setObjectName("ProgressBar1");
  progressBar1_->setTextVisible(false);
  progressBar1_->setCursor(Qt::PointingHandCursor);
  progressBar1_->setFixedHeight(12);
  SetGauge(0, 0);

  const char* captions[6] = {"재생", "정지", "일시정지", "이전곡", "다음곡", "이퀄라이져"};
  auto* buttons = new QHBoxLayout;
  for (int i = 0; i < 6; ++i) {
    bitBtn_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
    bitBtn_[i]->setObjectName(QString("BitBtn%1").arg(i + 1));
    buttons->addWidget(bitBtn_[i]);
  }
  connect(bitBtn_[0], &QPushButton::clicked, this, [this] { Play(); });
  connect(bitBtn_[1], &QPushButton::clicked, this, [this] { Stop(); });
  connect(bitBtn_[2], &QPushButton::clicked, this, [this] { Pause(); });
  connect(bitBtn_[3], &QPushButton::clicked, this, [this] { Previous(); });
  connect(bitBtn_[4], &QPushButton::clicked, this, [this] { Next(); });
  connect(bitBtn_[5], &QPushButton::clicked, this, [this] { ShowEqualiser(); });

  trackBar2_ = new QSlider(Qt::Horizontal, this);
  trackBar2_->setObjectName("TrackBar2");
  trackBar2_->setRange(1, 100);
  trackBar2_->setValue(100);
  trackBar2_->setFixedWidth(100);
  connect(trackBar2_, &QSlider::valueChanged, this, [this] { VolumeChanged(); });

  auto* top = new QGridLayout;
  top->addWidget(paintFrame_, 0, 0, 3, 1);
  top->addWidget(label3_, 0, 1);
  top->addWidget(label2_, 1, 1);
  top->addWidget(label4_, 2, 1);
  top->setColumnStretch(1, 1);
  auto* volume = new QHBoxLayout;
  volume->addStretch(1);
  volume->addWidget(label1_);
  volume->addWidget(trackBar2_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(progressBar1_);
  layout->addLayout(buttons);
  layout->addLayout(volume);
}

void Tfrmmain::LoadLibrary() {
  loader_ = std::make_unique<AudioLibraryLoader>(context_.audioLibraryPath);
  AudioLibrary* library = loader_->library();
  // On a failed load or a version mismatch, library_ stays null and initialised_ false, so the
  // player stays idle.
  if (!library || library->GetVersion() != kAudioLibraryVersion) {
    context_.prompts->ShowError(this, "DLL를 읽을수 없습니다.");
    return;
  }
  // If Init fails, library_ also stays null and the timers never start.
  if (!library->Init(1, 44100)) {
    context_.prompts->ShowError(this, "디바이스 초기화 오류입니다.");
    return;
  }
  initialised_ = true;
  library_ = library;
  starter_ = std::make_unique<ChannelStarter>(library_);
  positionTimer_.start();
  timerRender_.start();
  // The stored volume is held to 1..100, default 100. If it differs from the slider's 100,
  // valueChanged runs VolumeChanged with it.
  trackBar2_->setValue(context_.Store().ReadInteger("volume", 100, 1, 100));
}

Tfrmmain::~Tfrmmain() {
  positionTimer_.stop();
  timerRender_.stop();
  const HostSettings store = context_.Store();
  // The volume and equaliser settings are saved even when the library never loaded.
  store.WriteInteger("volume", trackBar2_->value());
  equaliser_.Save(store);
  FreeChannel();
  // Joins every channel attempt, so nothing reaches this window afterwards.
  starter_.reset();
  // Once: the host's sounds share the library and count their own Init.
  if (initialised_) library_->Free();
  StopDownload();
  ::unlink(tempPath_.c_str());
}

void Tfrmmain::Dock(QWidget* parent) {
  // Qt::Widget makes the window a child of parent; Detach clears the frameless hint when it
  // becomes top-level again.
  setParent(parent, Qt::Widget | Qt::FramelessWindowHint);
  show();
}

void Tfrmmain::Detach() {
  // close runs closeEvent, which stops playback before the window leaves its parent.
  close();
  setParent(nullptr, windowFlags() & ~Qt::FramelessWindowHint);
}

void Tfrmmain::closeEvent(QCloseEvent* event) {
  Stop();
  event->accept();
}

void Tfrmmain::SetGauge(int maximum, int value) {
  gaugeMaximum_ = maximum;
  // A bar over 0..0 shows "busy"; an unknown length shows an empty bar.
  progressBar1_->setRange(0, std::max(maximum, 1));
  progressBar1_->setValue(maximum > 0 ? std::clamp(value, 0, maximum) : 0);
}

}  // namespace mirvanel::fennimo
