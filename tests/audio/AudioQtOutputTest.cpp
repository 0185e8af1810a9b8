// The sound-server output as the program meets it: with an application object
// but no sound server (as on this test machine), Init reports the missing
// device instead of playing silently.
#include <QCoreApplication>
#include <QtTest>

#include "platform/audio/AudioLibraryLoader.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

class AudioQtOutputTest : public QObject {
  Q_OBJECT

private slots:
  void initFailsWithoutASoundServer() {
    test::ScopedEnv unset("MIRVANEL_AUDIO_OUTPUT", nullptr);
    // No server to find: nothing listens there.
    test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/mirvanel-no-sound");
    AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
    AudioLibrary* audio = loader.library();
    QVERIFY(audio != nullptr);
    QVERIFY(!audio->Init(1, 44100));
    QCOMPARE(audio->ErrorGetCode(), static_cast<int>(AudioError::Device));
  }
};

QTEST_GUILESS_MAIN(AudioQtOutputTest)
#include "AudioQtOutputTest.moc"
