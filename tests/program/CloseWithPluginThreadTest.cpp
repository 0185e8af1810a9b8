// Closing the program while a plug-in's thread waits in the host's balloon
// service: the plug-in joins that thread as it is released, so the service
// must have let its callers go by then, or the window waits on a thread that
// waits on the window.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QElapsedTimer>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "common/PluginInterfaces.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "tests/transfer/TransferPluginStub.h"

using namespace mirvanel;

namespace {

// A plug-in whose job thread shows notices until the plug-in goes.
class NoticeThreadPlugin : public test::TransferPluginStub {
public:
  NoticeThreadPlugin(IballoonPlugin_V1* balloon, QWidget* anchor)
      : TransferPluginStub("notices", false), balloon_(balloon) {
    thread_ = std::thread([this, anchor] {
      while (!stop_) {
        balloon_->ShowAtControl("작업 중", anchor, 1);
        ++calls;
      }
    });
  }
  ~NoticeThreadPlugin() override {
    stop_ = true;
    // A plain join would hang for good if the thread never got its answer;
    // this one notes how long it waited and lets the window answer after 3 s.
    auto joined = std::async(std::launch::async, [this] { thread_.join(); });
    QElapsedTimer clock;
    clock.start();
    while (joined.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
      if (clock.elapsed() > 3000) QCoreApplication::processEvents();
    joinMs = clock.elapsed();
    balloon_->Release();
  }
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }
  static inline std::atomic<int> calls{0};
  static inline std::atomic<qint64> joinMs{-1};

private:
  IballoonPlugin_V1* balloon_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

class CloseWithPluginThreadTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

private slots:
  void initTestCase() {
    qputenv("MIRVANEL_HOME", QFile::encodeName(home_.path()));
    MessageBoxes::SetResponder([](MessageBoxes::Kind, const QString&) { return true; });
  }

  void pluginThreadInTheBalloonServiceAtClose() {
    Tfrmmain window;
    window.Plugins()->SetFolder(home_.path().toStdString());  // no plug-ins but ours
    TSimpleConfig::Instance().c_serverautostart = false;
    TSimpleConfig::Instance().c_closeprompt = false;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    void* balloon = nullptr;
    QCOMPARE(window.QueryHostInterface(IballoonPlugin_V1::IID, &balloon), 0);
    auto* plugin = new NoticeThreadPlugin(static_cast<IballoonPlugin_V1*>(balloon), &window);
    QVERIFY(window.Plugins()->AddPlugin(ComPtr<IBasePlugin>::Adopt(plugin)));
    QTRY_VERIFY(NoticeThreadPlugin::calls > 2);
    window.close();
    QVERIFY(!window.isVisible());
    QVERIFY(NoticeThreadPlugin::joinMs >= 0);
    QVERIFY2(NoticeThreadPlugin::joinMs < 1000,
             qPrintable(QString("the plug-in's thread was let go after %1 ms").arg(NoticeThreadPlugin::joinMs)));
  }
};

QTEST_MAIN(CloseWithPluginThreadTest)
#include "CloseWithPluginThreadTest.moc"
