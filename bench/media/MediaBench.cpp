// From PlayItem to the first sound handed to the output, for an MP3 and an
// Ogg stored in five parts and served by the local seed server (2 MiB/s).
//   bench_media [runs]
// Goal: median <= 500 ms on loopback.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio/AudioLibraryLoader.h"
#include "plugin/media/windows/Tfrmmain.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "tests/audio/FfmpegEncoder.h"
#include "tests/audio/TestSounds.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/RecordingOutput.h"
#include "tests/media/SeedItem.h"

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  // Runs without a display unless the caller has chosen a platform; audio goes to a null output.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("MIRVANEL_AUDIO_OUTPUT", "null", 1);
  QApplication app(argc, argv);
  // The run count is at least 1 and is 9 when no argument is given.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

  test::TempDir tmp;
  test::Pcm pcm = test::Sine(44100, 2, 30, 440, 0.5);
  test::WriteFile(tmp.file("s.wav"), test::WavBytes(pcm));
  struct Kind {
    const char* name;
    // made is false when the encoder is unavailable; such a kind is reported and skipped.
    bool made;
    std::string path;
  } kinds[] = {
      {"song.mp3", test::EncodeMp3(tmp.file("s.wav"), tmp.file("s.mp3")), tmp.file("s.mp3")},
      {"song.ogg", test::EncodeWithFfmpeg(pcm, tmp.file("s.ogg"), "ogg", "libvorbis"), tmp.file("s.ogg")},
  };
  AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
  // Without the audio library nothing can play, so main exits with 1.
  if (!loader.library()) return 1;
  int failed = 0;
  for (const Kind& k : kinds) {
    if (!k.made) {
      std::printf("%s: no encoder, skipped\n", k.name);
      continue;
    }
    test::SeedItem item(k.name, test::ReadFile(k.path), 5);
    std::vector<double> ms;
    // Each run gets fresh outputs, a fresh host and a fresh plugin, so no state carries over from
    // the run before.
    for (int r = 0; r < runs; ++r) {
      test::RecordingOutputs outputs(true);
      loader.library()->SetOutputFactory(&outputs);
      test::FakeMediaHost host;
      host.rows = {{k.name, item.size(), item.address()}};
      host.currentIndex = 0;
      fennimo::TpluginimplOptions options;
      options.audioLibraryPath = MIRVANEL_AUDIO_LIBRARY_PATH;
      options.workFolder = tmp.file("work");
      auto* plugin = fennimo::Tpluginimpl::Create(options);
      plugin->SetHost(&host);
      QWidget area;
      plugin->CanPreview(k.name);
      plugin->SetParentWindow(&area);
      Clock::time_point asked = Clock::now();
      plugin->PlayerWindow()->PlayItem(k.name, item.address());
      while (outputs.Frames() == 0 && Clock::now() - asked < std::chrono::seconds(20)) app.processEvents();
      // A run that hands no frames to the output within 20 s counts as failed, but its elapsed
      // time is still recorded.
      if (outputs.Frames() == 0) ++failed;
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
      plugin->Release();
      // The factory is cleared after Release so the next run installs its own outputs.
      loader.library()->SetOutputFactory(nullptr);
    }
    // After sorting, ms[size / 2] is the median; with 9 runs that is index 4.
    std::sort(ms.begin(), ms.end());
    std::printf("%s, %lld bytes in 5 parts: PlayItem to first sound median %.1f ms (min %.1f, max %.1f, %d runs; goal <= 500 ms)\n",
                k.name, static_cast<long long>(item.size()), ms[ms.size() / 2], ms.front(), ms.back(), runs);
  }
  // Any failed run makes the exit code 1.
  return failed == 0 ? 0 : 1;
}
