#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

#include "platform/qt/QtMessageTarget.h"

using namespace mirvanel;

// A window that answers its workers' messages the way the program's windows do.
class Window : public QWidget {
public:
  Window() {
    target = QtMessageTarget::create([this](unsigned msg, WParam w, LParam) -> LResult {
      handledOn = QThread::currentThread();
      ++handled;
      return msg == 2044 ? 1 : static_cast<LResult>(w);
    });
  }
  ~Window() override { target->close(); }

  std::shared_ptr<QtMessageTarget> target;
  QThread* handledOn = nullptr;
  int handled = 0;
};

class QtMessageTargetTest : public QObject {
  Q_OBJECT
private slots:
  void handledOnGuiThread() {
    Window w;
    auto target = w.target;
    auto result = std::async(std::launch::async, [target] { return target->send(2026, 77, 0, -1); });
    QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 5000);
    QCOMPARE(result.get(), LResult(77));
    QCOMPARE(w.handledOn, QThread::currentThread());
  }

  void sendFromGuiThreadRunsDirectly() {
    Window w;
    QCOMPARE(w.target->send(2044, 0, 0, 0), LResult(1));
    QCOMPARE(w.handled, 1);
  }

  // The window is destroyed while a worker waits in send: the worker gets its
  // default result and nothing deadlocks, even though the GUI thread never ran
  // the queued message.
  void closingWindowReleasesWaitingWorker() {
    auto w = std::make_unique<Window>();
    std::shared_ptr<QtMessageTarget> target = w->target;
    std::atomic<bool> sending{false};
    auto result = std::async(std::launch::async, [target, &sending] {
      sending = true;
      return target->send(2034, 0, 0, 2);  // "skip" when nobody can answer
    });
    while (!sending) std::this_thread::yield();
    QThread::msleep(30);
    w.reset();
    QCOMPARE(result.get(), LResult(2));
    target.reset();
    QCoreApplication::processEvents();  // the stale wake-up finds nothing to do
  }

  // A handler that opens a nested event loop (a modal question) while the window
  // is closed under it: the waiting sender is released when the handler returns.
  void closeInsideNestedLoop() {
    std::shared_ptr<QtMessageTarget> nested = QtMessageTarget::create([&](unsigned, WParam, LParam) -> LResult {
      QEventLoop loop;
      QTimer::singleShot(20, [&] {
        nested->close();
        loop.quit();
      });
      loop.exec();
      return 1;
    });
    auto result = std::async(std::launch::async, [nested] { return nested->send(2044, 0, 0, 0); });
    QTRY_VERIFY_WITH_TIMEOUT(result.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 5000);
    QCOMPARE(result.get(), LResult(1));
    QCOMPARE(nested->send(2044, 0, 0, 0), LResult(0));
  }
};

QTEST_MAIN(QtMessageTargetTest)
#include "QtMessageTargetTest.moc"
