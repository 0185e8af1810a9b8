// Closing the main window while the update check hangs in the library: the
// window goes at once and the check ends soon after, told by the owner
// record. The test program's own folder holds the fake library as the
// update library, so the window loads it as it would the real one.
#include <dlfcn.h>

#include <QElapsedTimer>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "common/RegistryHelpers.h"
#include "platform/Folders.h"
#include "tests/support/QuestionKeys.h"
#include "tests/support/WindowTestHome.h"
#include "tests/update/FakeGestrel.h"

using mirvanel::MessageBoxes;
using mirvanel::Tfrmmain;

class UpdateCloseTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    mirvanel::test::UseOwnWindowTestHome();
    // The same handle the window's dlopen gets: one record for both.
    library_ = dlopen((mirvanel::ProgramFolder() + "/libgestrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library_, dlerror());
    auto getRecord = reinterpret_cast<FakeGestrelRecordProc>(dlsym(library_, "FakeGestrelGetRecord"));
    QVERIFY(getRecord);
    record_ = getRecord();
    record_->checkResult = kFakeStall;
  }
  void cleanupTestCase() {
    if (library_) dlclose(library_);
  }

  void closesWhileTheCheckHangs() {
    MessageBoxes::SetResponder([](MessageBoxes::Kind, const QString&) { return true; });  // "예"
    auto window = std::make_unique<Tfrmmain>();
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(__atomic_load_n(&record_->checkCalls, __ATOMIC_SEQ_CST) == 1, 10000);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

    // Closing told the library to stop; the object joins the thread when it
    // goes, as the program does after its event loop.
    QTRY_COMPARE_WITH_TIMEOUT(__atomic_load_n(&record_->stopsSeen, __ATOMIC_SEQ_CST), 1, 5000);
    window.reset();
    MessageBoxes::SetResponder(nullptr);
  }

  // The library's notice and question come up as real boxes with its own
  // caption, the question defaulting to Yes.
  void libraryBoxesCarryItsCaption() {
    mirvanel::WriteRegString(mirvanel::HKEY_LOCAL_MACHINE, "software\\mirvanel\\lastupdatetime", "");  // due again
    __atomic_store_n(&record_->asked, -1, __ATOMIC_SEQ_CST);
    record_->checkResult = kFakeAsk;
    auto seen = mirvanel::test::AnswerQuestions({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Return)});
    auto window = std::make_unique<Tfrmmain>();
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(__atomic_load_n(&record_->asked, __ATOMIC_SEQ_CST), 1, 20000);
    const QString caption = QString::fromUtf8(kFakeCaption);
    QCOMPARE((*seen)[0].title, caption);
    QCOMPARE((*seen)[0].text, QString::fromUtf8("업데이트 알림"));
    QCOMPARE((*seen)[1].title, caption);
    QCOMPARE((*seen)[1].text, QString::fromUtf8("다시 시작하시겠습니까?"));
    QCOMPARE((*seen)[1].pressed, (*seen)[1].defaultButton);
    window->CloseWithoutQuestions();
    window.reset();
  }

private:
  void* library_ = nullptr;
  FakeGestrelRecord* record_ = nullptr;
};

QTEST_MAIN(UpdateCloseTest)
#include "UpdateCloseTest.moc"
