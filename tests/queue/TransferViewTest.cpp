// The transfer view's texts, painting, rows and menu over stand-in jobs.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <cerrno>
#include <cstring>

#include "client/transfer/TransferModel.h"
#include "client/transfer/TransferProgressDelegate.h"
#include "client/transfer/TransferRowTexts.h"
#include "client/transfer/Tframetrans.h"
#include "engine/Tupload.h"
#include "platform/Folders.h"
#include "tests/queue/QueueTestSupport.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;
using test::Boxes;
using test::FakeJob;

namespace {

// Fills only the fields that the row texts and the progress bar read; every other field keeps its
// default.
TtransrecData Record(std::int32_t total, std::int32_t current, const std::string& path, std::int64_t size,
                     std::int64_t done, double speed) {
  TtransrecData d;
  d.total = total;
  d.current = current;
  d.itemText = path;
  d.fileSize = size;
  d.bytesDone = done;
  d.speed = speed;
  return d;
}

// Adds a FakeJob, which by default ends as soon as it is started, and overwrites its progress
// record. A job that is not started keeps its row counted as running.
FakeJob* AddJob(Tframetrans& frame, JobKind kind, const TtransrecData& record, bool start = false) {
  auto* job = frame.AddTransfer(std::make_unique<FakeJob>(kind));
  job->Record().Update([&](TtransrecData& d) { d = record; });
  if (start) job->Start();
  return job;
}

// Menu actions are looked up by object name; an unknown name gives null.
QAction* Item(Tframetrans& frame, const char* name) { return frame.Menu()->findChild<QAction*>(name); }

}  // namespace

// Needed so QTest data columns can carry a TtransrecData by value.
Q_DECLARE_METATYPE(TtransrecData)

class TransferViewTest : public QObject {
  Q_OBJECT
private slots:
  void cellTexts_data();
  void cellTexts();
  void hintAndColumns();
  void paintsRowsAndLog();
  void emptyView();
  void endedRowsMoveNothing();
  void narrowViewKeepsTheNameCaption();
  void burstOfLogLinesArrivesTogether();
  void logHeightsGoWithTheirRows();
  void menuEnablingAndCommands();
  void saveListProposesAWritableFolderAndSaysWhyItFailed();
  void endNotices_data();
  void endNotices();
};

// Each row gives a progress record, the texts of all six columns and the percentage. The progress
// column has no text of its own, and its percentage comes from ProgressText.
void TransferViewTest::cellTexts_data() {
  QTest::addColumn<TtransrecData>("record");
  QTest::addColumn<QStringList>("texts");  // columns 0..5
  QTest::addColumn<QString>("progress");
  // A zero-byte file shows 0 bytes, no speed and no time left, with no division by its size.
  QTest::newRow("empty file") << Record(1, 1, "/a/빈파일.txt", 0, 0, 0)
                              << QStringList{"[1/1] 빈파일.txt", "0 (0 b)", "0 (0 b)", "", "0 kb/초", "0초"} << "0%";
  // 1500 bytes done out of 1000 caps the progress at 100%, while the done column still shows
  // 1,500, which is 1500 / 1024 = 1.46, shown as 1.5 Kb.
  QTest::newRow("more than the size") << Record(1, 1, "/a/b.bin", 1000, 1500, 3)
                                      << QStringList{"[1/1] b.bin", "1,000 (1000 b)", "1,500 (1.5 Kb)", "",
                                                     "3 kb/초", "0초"}
                                      << "100%";
  // 1,000,000 out of 5,000,000 is 20%. 5000000 / 1048576 = 4.77, shown as 4.8 M. At speed 0 the
  // time left is 0 seconds, not a division by zero.
  QTest::newRow("speed 0") << Record(3, 2, "/x/y/동영상.avi", 5000000, 1000000, 0)
                           << QStringList{"[2/3] 동영상.avi", "5,000,000 (4.8 M)", "1,000,000 (976.6 Kb)", "",
                                          "0 kb/초", "0초"}
                           << "20%";
  // The time left is (2000000 - 800000) / 1000 / 10.4 = 115.4 seconds, kept as 115, which is shown
  // as 1 minute 55 seconds. The speed 10.4 is shown as 10, and 800000 / 2000000 is 40%.
  QTest::newRow("three files, 115 seconds left")
      << Record(3, 2, "name", 2000000, 800000, 10.4)
      << QStringList{"[2/3] name", "2,000,000 (1.9 M)", "800,000 (781.3 Kb)", "", "10 kb/초", "1분 55초"} << "40%";
}

void TransferViewTest::cellTexts() {
  QFETCH(TtransrecData, record);
  QFETCH(QStringList, texts);
  QFETCH(QString, progress);
  for (int column = 0; column < kTransferColumns; ++column)
    QCOMPARE(TransferCellText(record, column), texts[column]);
  QCOMPARE(ProgressText(record), progress);
  // Holds even in the row where the bytes done exceed the size.
  QVERIFY(RemainingSeconds(record) >= 0);
}

void TransferViewTest::hintAndColumns() {
  // The hint joins the path and a progress line with CRLF. Here the time left is (2000 - 1000) /
  // 1000 / 1 = 1 second, and 2000 / 1024 = 1.95 is shown as 2 Kb.
  QCOMPARE(TransferHint(Record(3, 2, "/x/파일.zip", 2000, 1000, 1)),
           QStringLiteral("/x/파일.zip\r\n[2/3] 1,000/2,000 (1000 b/2 Kb) (1 kb/초) 남은시간:1초"));
  TSimpleConfig settings;
  Tframetrans frame(settings);
  const char* captions[] = {"파일이름", "파일크기", "전송한 크기", "진행", "속도(kb/초)", "남은시간"};
  const int widths[] = {130, 130, 120, 100, 100};
  for (int i = 0; i < kTransferColumns; ++i)
    QCOMPARE(frame.Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(captions[i]));
  // Columns 1 to 5 have fixed widths, and column 0 stretches to fill the rest.
  for (int i = 1; i < kTransferColumns; ++i) QCOMPARE(frame.Tree()->columnWidth(i), widths[i - 1]);
  QCOMPARE(frame.Tree()->header()->sectionResizeMode(0), QHeaderView::Stretch);
}

// Three rows and three log lines are painted. The test checks the log layout, the background
// colours and the bar's fill, then saves pictures for several header styles.
void TransferViewTest::paintsRowsAndLog() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  frame.resize(760, 300);
  auto* upload = AddJob(frame, JobKind::Upload, Record(3, 2, "/home/u/사진/여름휴가.jpg", 4000000, 1700000, 512));
  auto* down = AddJob(frame, JobKind::Download, Record(1, 1, "/home/u/받은파일/문서.pdf", 1000, 1000, 0));
  AddJob(frame, JobKind::SeedDownload, Record(1, 1, "/home/u/받은파일/empty.txt", 0, 0, 0));
  frame.AddLog(upload, QStringLiteral("\"여름휴가.jpg\" 업로드완료"), TTransLogLine::Done);
  frame.AddLog(upload,
               QStringLiteral("\"바다.jpg\" 업로드에러 (전송에러가 난 1,048,576 부터 7초후 다시 시도합니다.(1)) "
                              "아주 긴 에러 설명이 이어져서 한 줄에 다 들어가지 않는 경우에도 줄을 바꿔 모두 보입니다."),
               TTransLogLine::Error);
  frame.AddLog(down, QStringLiteral("\"문서.pdf\" 다운로드완료"), TTransLogLine::Done);
  frame.show();
  QVERIFY(QTest::qWaitForWindowExposed(&frame));

  TransferModel* model = frame.Model();
  const QModelIndex uploadRow = model->index(0, 0);
  // The log starts expanded under the default settings.
  QVERIFY(frame.Tree()->isExpanded(uploadRow));  // the log opens by default
  // QTRY because log lines reach the model in later batches, not at AddLog.
  QTRY_COMPARE(model->rowCount(uploadRow), 2);
  // The first nine characters are the quoted file name and the space after it.
  QCOMPARE(model->index(1, 0, uploadRow).data().toString().left(9), QStringLiteral("\"바다.jpg\" "));
  // Log rows carry text only in column 0.
  QCOMPARE(model->index(1, 1, uploadRow).data().toString(), QString());
  // An error line is tinted, and a Done line has no background of its own.
  QCOMPARE(model->index(1, 0, uploadRow).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF6, 0xD8, 0xDC));
  QVERIFY(!model->index(0, 0, uploadRow).data(Qt::BackgroundRole).isValid());
  QCOMPARE(uploadRow.data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0xDD));
  // The finished download (1000 of 1000) and the empty seed file (0 of 0) get the same
  // progress-cell colour, and a ratio of 1.0 shows that an empty file counts as complete.
  QCOMPARE(model->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xD1, 0xD1, 0xFF));
  QCOMPARE(model->index(2, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xD1, 0xD1, 0xFF));
  QCOMPARE(model->index(1, 3).data(TransferModel::kRatioRole).toDouble(), 1.0);
  // The long error line wraps onto more than one line of text.
  const int errorHeight = frame.Tree()->visualRect(model->index(1, 0, uploadRow)).height();
  const int doneHeight = frame.Tree()->visualRect(model->index(0, 0, uploadRow)).height();
  QVERIFY2(errorHeight > doneHeight, qPrintable(QStringLiteral("%1 %2").arg(errorHeight).arg(doneHeight)));
  test::SaveWidgetPicture(&frame, QStringLiteral("queue_Tframetrans"));

  // The bar: fill colour on the left part, the cell's own on the right.
  frame.Tree()->selectionModel()->clear();
  frame.Tree()->setCurrentIndex({});
  const QImage image = frame.Tree()->viewport()->grab().toImage();
  const QRect cell = frame.Tree()->visualRect(model->index(0, kColProgress));
  // The upload is at 1700000 / 4000000 = 42.5%, so 5 pixels from the left edge lies inside the
  // fill and 5 pixels from the right edge lies outside it.
  const QColor fill = image.pixelColor(cell.left() + 5, cell.bottom() - 4);
  const QColor rest = image.pixelColor(cell.right() - 5, cell.bottom() - 4);
  QCOMPARE(fill, QColor(0xD8, 0xE5, 0xEA));
  QCOMPARE(rest, QColor(0xFF, 0xFF, 0xDD));

  // Each header style is only pictured for inspection; nothing is compared.
  for (int style : {0, 2, 3}) {
    frame.SetHeaderStyle(style);
    test::SaveWidgetPicture(&frame, QStringLiteral("queue_Tframetrans_header%1").arg(style));
  }
}

// "현재 업로드 리스트 저장하기": the dialog opens where the user can write (the
// program folder is read-only once installed), and a file that cannot be
// written is an error box with the reason, never silence.
void TransferViewTest::saveListProposesAWritableFolderAndSaysWhyItFailed() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  QTemporaryDir dir;
  // The job is never started; its two paths, one with a space and one with Hangul, are only
  // written to the list file.
  auto* upload = frame.AddTransfer(std::make_unique<Tupload>(TtransAccount{}, 1));
  upload->SetPaths({"/home/kim/가.txt", "/home/kim/b c.txt"});
  frame.Tree()->setCurrentIndex(frame.Model()->index(0, 0));
  // A folder named like the target file, so opening it for writing fails with EISDIR.
  QVERIFY(QDir().mkpath(dir.filePath("같은 이름의 폴더.txt")));
  const struct {
    const char* what;
    QString target;
    QString error;  // empty: saved
  } cases[] = {
      {"saved", dir.filePath("목록.txt"), {}},
      {"missing folder", dir.filePath("없는 폴더/목록.txt"), QString::fromLocal8Bit(std::strerror(ENOENT))},
      {"a folder of that name", dir.filePath("같은 이름의 폴더.txt"), QString::fromLocal8Bit(std::strerror(EISDIR))},
  };
  for (const auto& c : cases) {
    QString proposed;
    // Records the folder the save dialog is opened in and returns this case's target as the user's
    // choice.
    frame.SetFileDialogs({}, [&](QWidget*, const QString& folder, const QString&) {
      proposed = folder;
      return c.target;
    });
    Boxes boxes(false);  // every item
    frame.N9Click();
    // The proposed folder is DataFolder, it must exist and be writable, and it must differ from
    // ProgramFolder.
    QCOMPARE(proposed, QFile::decodeName(QByteArray::fromStdString(DataFolder())));
    QVERIFY2(QFileInfo(proposed).isDir() && QFileInfo(proposed).isWritable(), qPrintable(proposed));
    QVERIFY(proposed != QFile::decodeName(QByteArray::fromStdString(ProgramFolder())));
    if (c.error.isEmpty()) {
      // On success only the list question was shown, and the file holds the paths as UTF-8 lines,
      // each ending in CRLF.
      QCOMPARE(boxes.shown.size(), 1);  // the question only
      QFile saved(c.target);
      QVERIFY(saved.open(QIODevice::ReadOnly));
      QCOMPARE(QString::fromUtf8(saved.readAll()), QStringLiteral("/home/kim/가.txt\r\n/home/kim/b c.txt\r\n"));
      continue;
    }
    // On failure a second box of kind Error follows the question. It starts with the target path
    // and ends with the reason.
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[1].first, MessageBoxes::Kind::Error);
    QVERIFY2(boxes.shown[1].second.startsWith(c.target + " 파일에 저장하지 못했습니다.") &&
                 boxes.shown[1].second.endsWith(c.error),
             qPrintable(QString(c.what) + ": " + boxes.shown[1].second));
  }
}

// With no rows nothing is running, the view may close, the commands for one row and for all rows
// are off, and clearing finished rows does nothing.
void TransferViewTest::emptyView() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  QCOMPARE(frame.CountRunning("upload"), 0);
  QCOMPARE(frame.CountRunning("download"), 0);
  QVERIFY(frame.CanClose());
  frame.UpdateMenu();
  QVERIFY(!Item(frame, "N4")->isEnabled());
  QVERIFY(!Item(frame, "N1")->isEnabled());
  QVERIFY(Item(frame, "N2")->isEnabled());
  frame.N2Click();
  QCOMPARE(frame.Model()->rowCount(), 0);
}

// A failed transfer and an ended one show no speed and no time left; one
// that runs shows both.
void TransferViewTest::endedRowsMoveNothing() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  TtransrecData failed = Record(3, 2, "/a/큰파일.zip", 50000000, 20000000, 2304);
  failed.error = true;
  // With endAtOnce false, Execute waits, so the job is running while its record says error.
  auto* failedJob = frame.AddTransfer(std::make_unique<FakeJob>(JobKind::Upload, false));
  failedJob->Record().Update([&](TtransrecData& d) { d = failed; });
  failedJob->Start();
  AddJob(frame, JobKind::Download, Record(1, 1, "/a/b.bin", 5000000, 1000000, 100));  // not started: runs
  auto* ended = AddJob(frame, JobKind::Download, Record(1, 1, "/a/c.bin", 5000000, 1000000, 100), true);
  // Joined so the third row's job has surely ended before its texts are read.
  ended->Join();
  TransferModel* model = frame.Model();
  const auto texts = [&](int row) {
    return QStringList{model->index(row, kColSpeed).data().toString(), model->index(row, kColRemaining).data().toString()};
  };
  QCOMPARE(texts(0), (QStringList{"", ""}));
  // (5000000 - 1000000) / 1000 / 100 = 40 seconds left.
  QCOMPARE(texts(1), (QStringList{"100 kb/초", "40초"}));
  QCOMPARE(texts(2), (QStringList{"", ""}));
  // A failed row still shows how many bytes it had sent.
  QCOMPARE(model->index(0, kColDone).data().toString(), QStringLiteral("20,000,000 (19.1 M)"));
}

// At 640 pixels the name column keeps its caption and sort arrow whole while
// the number columns keep their widths; a wide view gives the name the rest.
void TransferViewTest::narrowViewKeepsTheNameCaption() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  AddJob(frame, JobKind::Upload, Record(1, 1, "/a/사진.jpg", 1000, 10, 1));
  QHeaderView* header = frame.Tree()->header();
  header->setSortIndicator(kColName, Qt::AscendingOrder);
  // The section must hold the caption plus 16 pixels for the sort arrow.
  const int caption = header->fontMetrics().horizontalAdvance(QStringLiteral("파일이름"));
  for (int width : {640, 1280}) {
    frame.resize(width, 200);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // A short wait lets the header lay its sections out after the resize and show.
    QTest::qWait(20);
    QVERIFY2(header->sectionSize(kColName) >= caption + 16, qPrintable(QString::number(header->sectionSize(kColName))));
    const int widths[] = {130, 130, 120, 100, 100};
    for (int i = 1; i < kTransferColumns; ++i) QCOMPARE(header->sectionSize(i), widths[i - 1]);
    if (width == 640) test::SaveWidgetPicture(&frame, QStringLiteral("queue_Tframetrans_640"));
  }
  QCOMPARE(header->sectionResizeMode(kColName), QHeaderView::Stretch);
  // Columns 1 to 5 take 580 pixels in all. At 1280 pixels the stretched name column must be wider
  // than 1280 - 700 = 580.
  QVERIFY(header->sectionSize(kColName) > 1280 - 700);
}

// Many log lines in a row reach the tree in a few batches, not one by one,
// and every line arrives in order.
void TransferViewTest::burstOfLogLinesArrivesTogether() {
  TSimpleConfig settings;
  Tframetrans frame(settings);
  auto* job = AddJob(frame, JobKind::Upload, Record(1, 1, "/a/a.bin", 10, 1, 0));
  frame.show();
  int inserts = 0;
  // Only inserts under a valid parent are counted, which means log rows, not job rows.
  connect(frame.Model(), &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex& parent) {
    if (parent.isValid()) ++inserts;
  });
  for (int i = 0; i < 200; ++i) frame.AddLog(job, QStringLiteral("\"%1.bin\" 업로드완료").arg(i), TTransLogLine::Done);
  const QModelIndex row = frame.Model()->index(0, 0);
  QTRY_COMPARE(frame.Model()->rowCount(row), 200);
  // 200 lines arriving in at most three inserts shows they were batched.
  QVERIFY2(inserts <= 3, qPrintable(QString::number(inserts)));
  QCOMPARE(frame.Model()->index(199, 0, row).data().toString(), QStringLiteral("\"199.bin\" 업로드완료"));
  // Copying the log takes the lines still waiting with it.
  frame.AddLog(job, QStringLiteral("마지막"), TTransLogLine::Plain);
  frame.AddLog(job, QStringLiteral("정말 마지막"), TTransLogLine::Plain);
  // AddWaitingLog flushes the pending lines at once, so they are counted without waiting for a
  // batch.
  frame.AddWaitingLog();
  QCOMPARE(frame.Model()->rowCount(row), 202);
}

// The wrapped heights the view remembers for log lines go with their rows,
// whichever way the rows go; the rows that stay keep their heights.
void TransferViewTest::logHeightsGoWithTheirRows() {
  // Row 1 is removed in one of three ways, by clearing finished rows, by automatic removal on its
  // end notice, or by cancelling it, and each time the heights the delegate remembers for its log
  // lines must go with it.
  enum class Way { ClearFinished, AutoRemove, Cancel };
  for (Way way : {Way::ClearFinished, Way::AutoRemove, Way::Cancel}) {
    const QString name = QStringLiteral("way %1").arg(static_cast<int>(way));
    TSimpleConfig settings;
    settings.c_tranexpandlog = true;
    settings.c_transautodelete = way == Way::AutoRemove;
    settings.c_transtrayballoon = false;
    Tframetrans frame(settings);
    frame.resize(760, 600);
    auto* stays = AddJob(frame, JobKind::Upload, Record(1, 1, "/a/남는.bin", 10, 1, 0));
    // Ended for the removal of finished rows; ending once started for the
    // automatic removal; running for the cancel.
    auto* goes = frame.AddTransfer(std::make_unique<FakeJob>(JobKind::Download, way != Way::Cancel));
    if (way == Way::ClearFinished) {
      goes->Start();
      goes->Join();
    }
    // Six repeats make the first line of each log long enough to wrap at 760 pixels.
    const QString wide = QStringLiteral(" 줄을 바꿔야 할 만큼 아주 긴 설명이 이어집니다.").repeated(6);
    for (int i = 0; i < 3; ++i) {
      frame.AddLog(stays, QStringLiteral("\"남는.bin\" %1").arg(i) + (i == 0 ? wide : QString()), TTransLogLine::Plain);
      frame.AddLog(goes, QStringLiteral("\"가는.bin\" %1").arg(i) + (i == 0 ? wide : QString()), TTransLogLine::Error);
    }
    // Flushes the six lines into the model before the view is shown.
    frame.AddWaitingLog();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TransferModel* model = frame.Model();
    // Every log line measured, as painting or scrolling to it does.
    const auto heights = [&](int row) {
      QList<int> out;
      const QModelIndex parent = model->index(row, 0);
      for (int i = 0; i < model->rowCount(parent); ++i)
        out << frame.Tree()->visualRect(model->index(i, 0, parent)).height();
      return out;
    };
    const QList<int> staying = heights(0);
    QVERIFY2(staying[0] > staying[1], qPrintable(name));  // the long line wraps
    // Row 1 is measured too, so the delegate holds 3 + 3 = 6 heights before the removal.
    heights(1);
    auto* delegate = qobject_cast<TransferProgressDelegate*>(frame.Tree()->itemDelegate());
    QVERIFY(delegate);
    QCOMPARE(delegate->RememberedHeights(), 6);

    if (way == Way::ClearFinished) {
      frame.N2Click();
    } else if (way == Way::AutoRemove) {
      goes->Start();  // its end notice removes the row
    } else {
      Boxes yes;
      frame.Tree()->selectionModel()->setCurrentIndex(model->index(1, 0),
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      frame.N1Click();
      QCOMPARE(yes.Texts(), QStringList{"취소 하시겠습니까?"});
    }
    QTRY_COMPARE(model->rowCount(), 1);
    QCOMPARE(model->Rows()[0]->job, stays);
    // Only the staying row's three heights remain.
    QVERIFY2(delegate->RememberedHeights() == 3, qPrintable(name));
    // Re-laying out measures every line again; equal heights show that the kept heights were those
    // of the staying row.
    frame.Tree()->doItemsLayout();  // measured afresh
    QCOMPARE(heights(0), staying);
  }
}

void TransferViewTest::menuEnablingAndCommands() {
  TSimpleConfig settings;
  settings.c_tranexpandlog = false;
  settings.c_transautodelete = false;
  Tframetrans frame(settings);
  auto* running = AddJob(frame, JobKind::Upload, Record(1, 1, "/a/up.bin", 10, 1, 0));
  auto* done = AddJob(frame, JobKind::Download, Record(1, 1, "/a/down.bin", 10, 10, 0), true);
  done->Join();
  // The end notice is delivered through the event loop. With automatic removal off, the row stays.
  QCoreApplication::processEvents();  // its end notice arrives; the row stays
  // The log kind is passed as a plain int here.
  frame.AddLog(running, QStringLiteral("첫째"), 0);
  frame.AddLog(running, QStringLiteral("둘째"), 1);
  QVERIFY(!frame.Tree()->isExpanded(frame.Model()->index(0, 0)));
  QCOMPARE(frame.CountRunning("upload"), 1);
  QCOMPARE(frame.CountRunning("download"), 0);
  QCOMPARE(frame.CountRunning("seed"), 0);

  struct Case {
    int row;  // -1: a log row of row 0
    bool n1, n6, n8;
  };
  // A running upload enables cancel, copy log and both list commands. A finished download enables
  // only copy log, and a log row enables none of them. N9 is expected to follow N8 in every case.
  for (const Case& c : {Case{0, true, true, true}, Case{1, false, true, false}, Case{-1, false, false, false}}) {
    const QModelIndex index = c.row < 0 ? frame.Model()->index(0, 0, frame.Model()->index(0, 0)) : frame.Model()->index(c.row, 0);
    frame.Tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    frame.UpdateMenu();
    QCOMPARE(Item(frame, "N1")->isEnabled(), c.n1);
    QCOMPARE(Item(frame, "N6")->isEnabled(), c.n6);
    QCOMPARE(Item(frame, "N8")->isEnabled(), c.n8);
    QCOMPARE(Item(frame, "N9")->isEnabled(), c.n8);
  }
  // Two rows selected: nothing for one row.
  frame.Tree()->selectAll();
  frame.UpdateMenu();
  QVERIFY(!Item(frame, "N1")->isEnabled());
  QVERIFY(Item(frame, "N4")->isEnabled());
  QCOMPARE(Item(frame, "N1")->shortcut(), QKeySequence(Qt::Key_Delete));
  QCOMPARE(Item(frame, "N2")->shortcut(), QKeySequence(Qt::Key_Insert));
  QCOMPARE(Item(frame, "N4")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));

  // Copy the log of the focused row; a row without log lines says so.
  {
    Boxes boxes;
    frame.Tree()->setCurrentIndex(frame.Model()->index(0, 0));
    frame.N6Click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("첫째\r\n둘째\r\n"));
    frame.Tree()->setCurrentIndex(frame.Model()->index(1, 0));
    frame.N6Click();
    QCOMPARE(boxes.Texts(), (QStringList{"복사되었습니다.", "복사 할 로그가 없습니다."}));
  }
  // The toggles change the settings in memory.
  Item(frame, "N3")->trigger();
  QCOMPARE(settings.c_transautodelete.load(), true);
  Item(frame, "N5")->trigger();
  QCOMPARE(settings.c_tranexpandlog.load(), true);
  frame.UpdateMenu();
  QVERIFY(Item(frame, "N3")->isChecked());
  QVERIFY(Item(frame, "N5")->isChecked());

  // N2 removes only the finished row; N4 answered No keeps the running one.
  frame.N2Click();
  QCOMPARE(frame.Model()->rowCount(), 1);
  QCOMPARE(frame.Model()->Rows()[0]->job, running);
  {
    Boxes no(false);
    // Answered No, the question is shown and nothing is cancelled.
    frame.N4Click();
    QCOMPARE(no.Texts(), QStringList{"모두 취소 하시겠습니까?"});
    QCOMPARE(frame.Model()->rowCount(), 1);
  }
  // N4 answered Yes: the row goes; the job (never started) is freed at once.
  Boxes yes;
  // The upload was never started, so the frame drops the job together with the row.
  frame.N4Click();
  QCOMPARE(frame.Model()->rowCount(), 0);
  QVERIFY(frame.Jobs().Jobs().empty());
}

// Each row gives the job's outcome and the removal setting, then the expected balloon, whether the
// row stays and which sound plays. Errors and a cancel keep the row even with automatic removal
// on, more than one file adds a total count to the text, and a cancel plays no sound.
void TransferViewTest::endNotices_data() {
  QTest::addColumn<bool>("cancelled");
  QTest::addColumn<int>("errors");
  QTest::addColumn<int>("files");
  QTest::addColumn<bool>("autoDelete");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("icon");
  QTest::addColumn<bool>("rowStays");
  QTest::addColumn<QString>("sound");
  QTest::newRow("one file done, auto delete")
      << false << 0 << 1 << true << "전송완료" << "\"a.bin\" " << 1 << false << "complete.wav";
  QTest::newRow("three files done, kept")
      << false << 0 << 3 << false << "전송완료" << "\"a.bin\"  외 총3개" << 1 << true << "complete.wav";
  QTest::newRow("errors") << false << 2 << 3 << true << "에러가 있습니다." << "\"a.bin\"  외 총3개" << 3 << true
                          << "alert.wav";
  QTest::newRow("cancelled") << true << 0 << 1 << true << "전송취소" << "\"a.bin\" " << 2 << true << "";
}

void TransferViewTest::endNotices() {
  QFETCH(bool, cancelled);
  QFETCH(int, errors);
  QFETCH(int, files);
  QFETCH(bool, autoDelete);
  QFETCH(QString, title);
  QFETCH(QString, text);
  QFETCH(int, icon);
  QFETCH(bool, rowStays);
  QFETCH(QString, sound);
  // The program folder of a test is its own; the sounds lie in sound/ there.
  const QString soundDir = QFile::decodeName(QByteArray::fromStdString(ProgramFolder())) + "/sound";
  QDir().mkpath(soundDir);
  for (const char* name : {"complete.wav", "alert.wav"}) QFile(soundDir + "/" + name).open(QIODevice::WriteOnly);
  TSimpleConfig settings;
  settings.c_enablesound = true;
  settings.c_transtrayballoon = true;
  settings.c_transautodelete = autoDelete;
  Tframetrans frame(settings);
  QStringList balloons;
  frame.SetBalloon([&](const QString& t, const QString& body, int i, int seconds) {
    balloons << QStringLiteral("%1|%2|%3|%4").arg(t, body).arg(i).arg(seconds);
  });
  QStringList played;
  frame.SetSound([&](const std::string& path) { played << QString::fromStdString(path); });
  AddJob(frame, JobKind::Download, Record(files, 1, "/d/a.bin", 1, 1, 0));
  // TransferDone finds the row by this id, so an unknown id gives a job without a row.
  const std::uint64_t id = frame.Model()->Rows()[0]->id;
  frame.TransferDone({id, QStringLiteral("a.bin"), files, cancelled, errors});
  // The balloon is always shown for 10 seconds.
  QCOMPARE(balloons, QStringList{QStringLiteral("%1|%2|%3|10").arg(title, text).arg(icon)});
  QCOMPARE(frame.Model()->rowCount(), rowStays ? 1 : 0);
  QCOMPARE(played, sound.isEmpty() ? QStringList() : QStringList{soundDir + "/" + sound});
  // No sound file, or sounds off: silence.
  QFile::remove(soundDir + "/" + sound);
  // Its sound file has just been removed, so this end stays silent.
  frame.TransferDone({id + 99, QStringLiteral("b.bin"), 1, cancelled, errors});
  settings.c_enablesound = false;
  QFile(soundDir + "/" + sound).open(QIODevice::WriteOnly);
  // The file exists again but sounds are off, so this end stays silent too.
  frame.TransferDone({id + 98, QStringLiteral("b.bin"), 1, cancelled, errors});
  QCOMPARE(played.size(), sound.isEmpty() ? 0 : 1);
  // Only the first balloon is kept, so the next checks count from one.
  balloons = balloons.mid(0, 1);
  // A job without a row still gets its notice.
  frame.TransferDone({id + 100, QStringLiteral("b.bin"), 1, true, 0});
  QCOMPARE(balloons.size(), 2);
  settings.c_transtrayballoon = false;
  // With balloons off, no balloon is recorded.
  frame.TransferDone({id + 101, QStringLiteral("c.bin"), 1, false, 0});
  QCOMPARE(balloons.size(), 2);
  for (const char* name : {"complete.wav", "alert.wav"}) QFile::remove(soundDir + "/" + name);
}

QTEST_MAIN(TransferViewTest)
#include "TransferViewTest.moc"
