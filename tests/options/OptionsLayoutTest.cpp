// How the options dialog looks as its pages are switched.
#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "client/dialogs/Tfrmoption.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"

using namespace mirvanel;

class OptionsLayoutTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("MIRVANEL_HOME", QFile::encodeName(home_.path()));
    Tfrmoption::SetDetailsProgram(PLUGDETAILS_PATH);
  }

  // One size across the pages: the dialog does not jump as they are
  // switched, nor when the plug-in page fills.
  void oneSizeAcrossPages() {
    TSimpleConfig settings;
    TPluginManager plugins(home_.path().toStdString());
    plugins.SetFolder(home_.filePath("plugin").toStdString());
    Tfrmoption dialog(settings, plugins);
    auto* pages = dialog.findChild<QTabWidget*>("PageControl1");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize first = dialog.size();
    for (int i : {1, 2, 3, 4, 5, 0}) {
      pages->setCurrentIndex(i);
      QApplication::processEvents();
      QCOMPARE(dialog.size(), first);
    }
  }

private:
  QTemporaryDir home_;
};

QTEST_MAIN(OptionsLayoutTest)
#include "OptionsLayoutTest.moc"
