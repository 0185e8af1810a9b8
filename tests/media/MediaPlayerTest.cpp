#include <QtTest>
class Y : public QObject { Q_OBJECT }; QTEST_MAIN(Y)
#include "MediaPlayerTest.moc"
