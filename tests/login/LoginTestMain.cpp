/*
 * Runs the login and storage place dialog tests in one QApplication, deleting each object, and
 * returns 1 if any test failed.
 */
#include <QApplication>
#include <QTest>

#include "engine/TSimpleConfig.h"

QObject* MakeLoginDialogTest();
QObject* MakePlaceDialogTest();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int failed = 0;
  for (QObject* test : {MakeLoginDialogTest(), MakePlaceDialogTest()}) {
    failed += QTest::qExec(test, argc, argv);
    delete test;
  }
  return failed == 0 ? 0 : 1;
}
