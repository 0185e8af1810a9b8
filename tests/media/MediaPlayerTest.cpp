// The music player, the equaliser and the spectrum, end to end: stored files
// in parts on the test blog, listed in a seed, served by the local seed
// server, played through the real sound library into a recording output.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

#include <chrono>
#include <cmath>

#include "platform/audio/AudioLibraryLoader.h"
#include "plugin/media/core/EqualiserPresets.h"
#include "plugin/media/windows/TSpectrum.h"
#include "plugin/media/windows/Tfrmequal.h"
#include "plugin/media/windows/Tfrmmain.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "tests/audio/FfmpegEncoder.h"
#include "tests/audio/TestSounds.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/ModalAnswer.h"
#include "tests/media/QueuedPrompts.h"
#include "tests/media/RecordingDesktop.h"
#include "tests/media/RecordingOutput.h"
#include "tests/media/SeedItem.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using Clock = std::chrono::steady_clock;

namespace {

AudioLibrary* Library() {
  static AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
  return loader.library();
}

// A sound file made on the spot: "mp3" through lame, "ogg" through FFmpeg.
std::string Sound(const test::TempDir& tmp, const QString& kind, double seconds, double frequency, double amplitude) {
  test::Pcm pcm = test::Sine(44100, 2, seconds, frequency, amplitude);
  if (kind == "ogg") {
    if (!test::EncodeWithFfmpeg(pcm, tmp.file("s.ogg"), "ogg", "libvorbis")) return {};
    return test::ReadFile(tmp.file("s.ogg"));
  }
  test::WriteFile(tmp.file("s.wav"), test::WavBytes(pcm));
  if (kind == "wav") return test::ReadFile(tmp.file("s.wav"));
  if (!test::EncodeMp3(tmp.file("s.wav"), tmp.file("s.mp3"))) return {};
  return test::ReadFile(tmp.file("s.mp3"));
}

// The plug-in object in this process, with a host, a preview area and the
// recording output the sound library is to use.
struct Player {
  test::TempDir work;
  test::RecordingOutputs outputs;
  std::shared_ptr<test::QueuedPrompts> prompts = std::make_shared<test::QueuedPrompts>();
  test::FakeMediaHost host;
  QWidget area;
  Tpluginimpl* plugin = nullptr;

  explicit Player(bool paced) : outputs(paced) {
    Library()->SetOutputFactory(&outputs);
    TpluginimplOptions options;
    options.audioLibraryPath = MIRVANEL_AUDIO_LIBRARY_PATH;
    options.workFolder = work.path();
    options.prompts = prompts;
    options.desktop = std::make_shared<test::RecordingDesktop>();
    plugin = Tpluginimpl::Create(options);
    host.plugin = static_cast<IMenuPlugin_V1*>(plugin);
    host.previewArea = &area;
    area.resize(520, 160);
    area.show();
  }
  ~Player() {
    if (plugin) plugin->Release();
    Library()->SetOutputFactory(nullptr);
  }
  void Start() { plugin->SetHost(&host); }
  Tfrmmain* window() const { return plugin->PlayerWindow(); }
  int State() const {
    return window() && window()->Channel() ? Library()->ChannelIsActive(window()->Channel()) : kAudioStopped;
  }
  double Seconds() const {
    AudioHandle ch = window()->Channel();
    return Library()->ChannelBytes2Seconds(ch, Library()->ChannelGetPosition(ch));
  }
  QString Text(const char* label) const { return window()->findChild<QLabel*>(label)->text(); }
};

long MsSince(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

double Bin23(AudioHandle channel) {
  float values[512] = {};
  if (Library()->ChannelGetData(channel, values, kAudioDataFft1024) < 0) return 0;
  return values[23];
}

}  // namespace

class MediaPlayerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // Never a sound device; each test injects its own recording output.
    qputenv("MIRVANEL_AUDIO_OUTPUT", "null");
    QVERIFY(Library());
  }

  void wholeSoundArrivesThroughTheSeedServer_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("mp3") << "mp3";
    QTest::newRow("ogg") << "ogg";
  }
  void wholeSoundArrivesThroughTheSeedServer() {
    QFETCH(QString, kind);
    test::TempDir tmp;
    // An MP3 long enough to take half a second at the server's 2 MiB/s.
    const double seconds = kind == "mp3" ? 60 : 20;
    std::string bytes = Sound(tmp, kind, seconds, 440, 0.5);
    QVERIFY2(!bytes.empty(), "lame and FFmpeg's vorbis encoder are needed");
    test::SeedItem item(("song." + kind).toStdString(), bytes, 5);
    Player p(false);  // the decoder outruns the 2 MiB/s server
    p.host.rows = {{("song." + kind).toStdString(), item.size(), item.address()}};
    p.host.musicRepeat = false;
    p.Start();
    QCOMPARE(p.host.PreviewRow(0), 0);
    QVERIFY(p.window() && p.window()->IsDocked());
    Clock::time_point started = Clock::now();
    while (p.window()->Channel() == 0 && MsSince(started) < 20000) QTest::qWait(1);
    QVERIFY(p.window()->Channel() != 0 && p.window()->Download());
    // Playing began long before the file was all here (an Ogg of a pure tone
    // is too small for that).
    if (kind == "mp3") QVERIFY(p.window()->Download()->Downloaded() < item.size());
    // Only files that keep their length at the end have the tail fetched first.
    QCOMPARE(p.window()->Download()->TailFetched(), kind == "ogg");

    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioStopped, 30000);
    QCOMPARE(p.window()->Download()->Downloaded(), item.size());
    test::Pcm heard;
    heard.rate = p.outputs.Rate();
    heard.channels = p.outputs.Channels();
    heard.samples = p.outputs.Samples();
    QVERIFY(std::fabs(heard.frames() / 44100.0 - seconds) < 0.1);
    // The tone all the way through: no stretch of zeros where bytes were late.
    for (double at = 0.5; at < seconds - 0.5; at += 0.5)
      QVERIFY2(std::fabs(test::LevelDb(heard, static_cast<size_t>(at * 44100), 4410) - (-9.03)) < 1.0,
               qPrintable(QString("at %1 s").arg(at)));
    QCOMPARE(p.window()->Duration(), int(seconds));
    QVERIFY(p.prompts->errors.isEmpty());
  }

  void songsEndIntoTheNextOne() {
    test::TempDir tmp;
    std::string bytes = Sound(tmp, "mp3", 3, 440, 0.5);
    QVERIFY(!bytes.empty());
    test::SeedItem first("one.mp3", bytes, 3);
    test::SeedItem second("two.mp3", bytes, 3);
    Player p(true);
    p.host.rows = {{"one.mp3", first.size(), first.address()},
                   {"notes.txt", 10, ""},
                   {"two.mp3", second.size(), second.address()}};
    p.Start();
    QCOMPARE(p.host.PreviewRow(0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioPlaying, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(p.Text("Label2").endsWith("/ 0분 03초"), 3000);
    // The whole file is here long before the end: the buffering text is gone.
    QTRY_VERIFY_WITH_TIMEOUT(p.window()->Download()->Finished(), 5000);
    QTest::qWait(Tfrmmain::kPositionIntervalMs * 2);
    QCOMPARE(p.Text("Label4"), QString());
    test::SaveWindowPicture(&p.area, "media_player");

    // In the last second the host is asked to go on; it starts the next
    // song inside that call.
    QTRY_VERIFY_WITH_TIMEOUT(p.host.previews.size() == 2, 6000);
    QCOMPARE(p.host.previews[1], std::string("two.mp3"));
    QVERIFY(p.host.previewNextCalls >= 1);
    QCOMPARE(p.Text("Label3"), QString("two.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioPlaying, 10000);
  }

  void seekingWaitsForItsBytesAndStopsDoNotWait() {
    test::TempDir tmp;
    std::string bytes = Sound(tmp, "mp3", 30, 440, 0.5);
    QVERIFY(!bytes.empty());
    // The third of five parts never answers. The client hands its body on in
    // 64 KiB blocks, so of the 40 % sent two blocks arrive: a little over 25 %.
    test::SeedItem item("long.mp3", bytes, 5, 2);
    const std::int64_t arrived = 2 * 65536;
    QVERIFY(arrived > item.size() / 4 && arrived < item.size() * 3 / 10);
    Player p(true);
    p.host.rows = {{"long.mp3", item.size(), item.address()}};
    p.Start();
    p.host.PreviewRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioPlaying, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(p.window()->Download()->Downloaded(), arrived, 5000);
    auto* gauge = p.window()->findChild<QProgressBar*>("ProgressBar1");
    QVERIFY(gauge->width() > 0);
    const int percent = int(std::lround(arrived * 100.0 / item.size()));
    QTRY_COMPARE_WITH_TIMEOUT(p.Text("Label4"), QString::asprintf("버퍼링...%d%%/100%%", percent), 2000);

    p.window()->SeekAt(gauge->width() * 8 / 10);
    QVERIFY(std::abs(gauge->value() - int(std::lround(p.Seconds()))) <= 1);  // back to where it plays
    QTest::qWait(200);
    QVERIFY(p.Seconds() < 3.0);

    p.window()->SeekAt(gauge->width() * 2 / 10 + 1);
    QTRY_VERIFY_WITH_TIMEOUT(p.Seconds() >= 5.9, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioStalled, 10000);

    Clock::time_point asked = Clock::now();
    p.window()->Stop();
    QVERIFY(MsSince(asked) < 500);
    QCOMPARE(p.window()->Channel(), AudioHandle(0));

    // The next position tick turns the play button on again.
    auto* play = p.window()->findChild<QPushButton*>("BitBtn1");
    QTRY_VERIFY_WITH_TIMEOUT(play->isEnabled(), 2000);
    play->click();
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioPlaying, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(p.window()->Download()->Downloaded(), arrived, 5000);
    p.window()->SeekAt(gauge->width() * 26 / 100);
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioStalled, 10000);
    asked = Clock::now();
    p.plugin->Release();
    p.plugin = nullptr;
    QVERIFY(MsSince(asked) < 1000);
  }

  void presetsMoveTheBars() {
    Player p(true);
    p.Start();
    p.plugin->CanPreview("x.mp3");
    p.plugin->SetParentWindow(&p.area);
    Tfrmequal dialog(*p.window(), &p.area);
    dialog.show();
    auto positions = [&] {
      std::vector<int> v;
      for (int i = 1; i <= 10; ++i) v.push_back(dialog.findChild<QSlider*>(QString("TrackBar%1").arg(i))->value());
      return v;
    };
    dialog.ApplyPreset(3);
    QCOMPARE(positions(), (std::vector<int>{7, 7, 7, 3, -1, -7, -12, -12, -12, -13}));
    dialog.ApplyPreset(11);
    QCOMPARE(positions(), (std::vector<int>{-13, -10, -7, -3, 0, -1, -3, -7, -10, -13}));
    QVERIFY(dialog.PresetMenu()->actions()[11]->isChecked());
    test::SaveWindowPicture(&dialog, "media_equaliser");
    dialog.close();
    QCOMPARE(p.window()->Equaliser().preset, 11);
    QCOMPARE(p.window()->Equaliser().gains[0], -13);

    // Written back when the player goes.
    p.plugin->Release();
    p.plugin = nullptr;
    QCOMPARE(p.host.settings["eq_prest"], std::string("11"));
    QCOMPARE(p.host.settings["eq_value1"], std::string("-13"));
    QCOMPARE(p.host.settings["eq_enable"], std::string("1"));
  }

  void theOneKiloHertzBandRaisesTheTone() {
    test::TempDir tmp;
    test::WriteFile(tmp.file("tone.wav"), Sound(tmp, "wav", 6, 1000, 0.05));
    Player p(true);
    p.host.settings["eq_value5"] = "12";
    p.host.rows = {{"tone.mp3", 0, tmp.file("tone.wav")}};  // no size: the library reads the file itself
    p.Start();
    p.host.PreviewRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(p.State() == kAudioPlaying, 10000);
    QTest::qWait(600);
    double raised = Bin23(p.window()->Channel());
    std::int64_t raisedEnd = p.outputs.Frames();

    Tfrmequal dialog(*p.window(), &p.area);
    dialog.show();
    auto* box = dialog.findChild<QCheckBox*>("CheckBox1");
    QVERIFY(box->isChecked());
    box->click();  // off: every band at 0 dB
    std::int64_t flatStart = p.outputs.Frames();
    QTest::qWait(600);
    double flat = Bin23(p.window()->Channel());
    std::int64_t flatEnd = p.outputs.Frames();
    QVERIFY(flat > 0);
    QVERIFY2(std::fabs(20 * std::log10(raised / flat) - 12) < 1, qPrintable(QString::number(raised / flat)));

    test::Pcm heard;
    heard.channels = p.outputs.Channels();
    heard.samples = p.outputs.Samples();
    double before = test::LevelDb(heard, raisedEnd - 8820, 8820);
    double after = test::LevelDb(heard, flatStart + 4410, flatEnd - flatStart - 4410);
    QVERIFY2(std::fabs(before - after - 12) < 1, qPrintable(QString("%1 %2").arg(before).arg(after)));

    // Off, a moved bar changes nothing; on again, every band is at its bar.
    auto gain = [&](int band) {
      AudioEqParams params{};
      Library()->FXGetParameters(p.window()->Equaliser().effects[band], &params);
      return params.gain;
    };
    dialog.findChild<QSlider*>("TrackBar5")->setValue(6);
    dialog.findChild<QSlider*>("TrackBar2")->setValue(-4);
    for (int band = 0; band < 10; ++band) QCOMPARE(gain(band), 0.0f);
    box->click();
    QCOMPARE(gain(4), 6.0f);
    QCOMPARE(gain(1), -4.0f);
    QCOMPARE(gain(0), 0.0f);
    dialog.close();
    QCOMPARE(p.window()->Equaliser().gains[4], 6);
  }

  void spectrumBarsFallAndStopAtTheirLimit() {
    TSpectrum s(129, 120);
    QImage target;
    std::vector<float> loud(512, 0.5f), silence(512, 0.0f);
    s.Draw(target, loud.data(), 0, 0);
    QCOMPARE(s.bars[0], 100);  // 250, cut to the limit
    QCOMPARE(s.peaks[128], 100);
    s.Draw(target, silence.data(), 0, 0);
    s.Draw(target, silence.data(), 0, 0);
    QCOMPARE(s.bars[5], 94);
    QCOMPARE(s.peaks[5], 98);
    QCOMPARE(target.size(), QSize(129, 120));
    QCOMPARE(QColor(target.pixel(5, 119)), s.barColor);
    QCOMPARE(QColor(target.pixel(5, 119 - 97)), s.barColor);  // the peak dot
    QCOMPARE(QColor(target.pixel(5, 119 - 96)), s.backColor);

    TSpectrum high(129, 300);
    high.heightLimit = 300;
    high.Draw(target, loud.data(), 0, 0);
    QCOMPARE(high.bars[7], 250);

    // A step that would pass the 512 magnitudes stops there.
    TSpectrum stepped(129, 120);
    stepped.binStep = 5;
    std::vector<float> ones(512, 1.0f);
    stepped.Draw(target, ones.data(), 0, 0);
    QCOMPARE(stepped.bars[102], 100);
    QCOMPARE(stepped.bars[103], 0);
  }

  void nextAndPreviousStepThroughMusic() {
    Player p(true);
    p.host.rows = {{"a.txt"}, {"song.mp3"}, {"b.jpg"}};
    p.Start();
    p.plugin->CanPreview("song.mp3");
    p.plugin->SetParentWindow(&p.area);
    p.host.currentIndex = 1;
    p.window()->Next();
    p.window()->Previous();
    QCOMPARE(p.host.balloon.shown.size(), std::size_t(2));
    QCOMPARE(p.host.balloon.shown[0].text, std::string("마지막입니다."));
    QCOMPARE(p.host.balloon.shown[1].text, std::string("처음입니다."));
    for (const auto& b : p.host.balloon.shown) {
      QCOMPARE(b.title, std::string("알림"));
      QCOMPARE(b.timeoutMs, 3000);
      QCOMPARE(int(b.icon), 1);
      QCOMPARE(b.control, static_cast<QWidget*>(p.window()));
    }
    QCOMPARE(p.host.balloon.refs, 1);  // every reference it gave was dropped

    p.host.rows.push_back({"c.OGG", 0, "/nonexistent/c.ogg"});
    p.window()->Next();
    QCOMPARE(p.host.previews, std::vector<std::string>{"c.OGG"});
    QCOMPARE(p.host.currentIndex, 3);
    QTRY_COMPARE_WITH_TIMEOUT(p.prompts->errors, QStringList{"재생할 수 없습니다. 잘못된 파일입니다."}, 20000);

    p.host.offerBalloon = false;
    p.window()->Next();
    QCOMPARE(p.host.balloon.shown.size(), std::size_t(2));

    // Closing the preview stops the player; the window stays for later.
    Tfrmmain* window = p.window();
    p.plugin->SetParentWindow(nullptr);
    QCOMPARE(p.window(), window);
    QVERIFY(!window->IsDocked());
  }
};

QTEST_MAIN(MediaPlayerTest)
#include "MediaPlayerTest.moc"
