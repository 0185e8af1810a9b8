// Closing the program while a plug-in's thread waits in the host's balloon
// service: the plug-in joins that thread as it is released, so the service
// must have let its callers go by then, or the window waits on a thread that
// waits on the window.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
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

  // A close the program is told to make (the session ends) while the script
  // manager, a plug-in's modal window, is open over the main window.
  void closeWhileAPluginWindowIsOpen() {
    auto window = std::make_unique<Tfrmmain>();
    window->Plugins()->SetFolder(MIRVANEL_PROGRAM_PLUGIN_DIR);
    TSimpleConfig::Instance().c_serverautostart = false;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* loadtimer = window->findChild<QTimer*>("loadtimer");
    QTRY_VERIFY(!loadtimer->isActive());
    auto* pmplugin = window->findChild<QMenu*>("pmplugin");
    emit pmplugin->aboutToShow();
    QAction* open = nullptr;
    for (QAction* a : pmplugin->actions())
      if (a->text() == QStringLiteral("자바스크립트 플러그인")) open = a;
    QVERIFY(open);
    bool asked = false;
    auto* poll = new QTimer(window.get());
    connect(poll, &QTimer::timeout, poll, [&, poll] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !QByteArray(modal->metaObject()->className()).contains("zentrava")) return;
      poll->stop();
      asked = true;
      window->CloseWithoutQuestions();
    });
    poll->start(20);
    open->trigger();  // returns when the manager's window has gone
    QVERIFY(asked);
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!window->Plugins());
    window.reset();
  }
};

QTEST_MAIN(CloseWithPluginThreadTest)
#include "CloseWithPluginThreadTest.moc"
