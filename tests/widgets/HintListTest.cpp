/*
 * Tests the hint window Tmyhintwindow and the list widget Tadvlistview2 that shows it. The hint
 * tests set the cursor, call ShowHint and then read back geometry, timers found by object name,
 * and visibility. The list tests send mouse, leave, click, focus and tool-tip events to the
 * current view's viewport. They count OnHint emissions, whose handler fills the hint's lines and
 * calls ShowHint as an owner would. The slots with a _data function run once for each row it adds.
 */
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "client/widgets/Tadvlistview2.h"
#include "client/widgets/Tmyhintwindow.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;

// Registers TViewStyle as a metatype so that it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(mirvanel::TViewStyle)

namespace {

// Three lines, which the geometry test multiplies by the font height.
const QStringList kLines = {"이름 : 여름 사진 모음.zip", "크기 : 1.5 M", "폴더 : 사진"};

// A filled picture with an ellipse, so that saved pictures show where the image lands.
QPixmap Picture(int w, int h) {
  QPixmap p(w, h);
  p.fill(Qt::darkCyan);
  QPainter g(&p);
  g.setPen(Qt::yellow);
  g.drawEllipse(2, 2, w - 5, h - 5);
  return p;
}

// The mouse moves to pos over widget: the cursor goes there and the widget
// hears of it, as from the window system.
void MoveMouse(QWidget* widget, const QPoint& pos) {
  // The real cursor is moved as well, because the hint code is checked against the cursor
  // position, not only against the event.
  const QPoint global = widget->mapToGlobal(pos);
  QCursor::setPos(global);
  QMouseEvent move(QEvent::MouseMove, QPointF(pos), QPointF(global), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers at once, so the effects of the move can be checked on the next line.
  QApplication::sendEvent(widget, &move);
}

// Eight rows of three columns; each name cell carries its own tool tip, so
// listsOwnToolTipsNeverAppear has a tip that could appear.
std::unique_ptr<QStandardItemModel> FileModel() {
  auto model = std::make_unique<QStandardItemModel>(0, 3);
  for (int i = 0; i < 8; ++i) {
    QList<QStandardItem*> row;
    auto* name = new QStandardItem(QString("파일 %1 이름이 조금 긴 항목.zip").arg(i));
    name->setToolTip("the list's own tip");
    row << name << new QStandardItem("1.5 M") << new QStandardItem("사진");
    model->appendRow(row);
  }
  return model;
}

}  // namespace

class HintListTest : public QObject {
  Q_OBJECT

private slots:
  // Worked rows: a 60x40 picture adds 40 + 3 = 43 to the height and leaves the width to the text.
  // A 600x50 picture adds 53 and widens the hint to 600 + 20 = 620. Given a box size of 90, the
  // same picture adds 93 and the width falls back to the text.
  void geometryOfThreeLines_data() {
    QTest::addColumn<QPixmap>("picture");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("extraHeight");
    QTest::addColumn<int>("minWidth");
    QTest::newRow("text only") << QPixmap() << 0 << 0 << 0;
    QTest::newRow("small picture") << Picture(60, 40) << 0 << 43 << 0;
    QTest::newRow("wide picture") << Picture(600, 50) << 0 << 53 << 620;
    QTest::newRow("picture in a given box") << Picture(600, 50) << 90 << 93 << 0;
  }
  void geometryOfThreeLines() {
    QFETCH(QPixmap, picture);
    QFETCH(int, size);
    QFETCH(int, extraHeight);
    QFETCH(int, minWidth);
    Tmyhintwindow hint;
    hint.Lines() = kLines;
    const QPoint cursor(100, 120);
    QCursor::setPos(cursor);
    hint.ShowHint(QPersistentModelIndex(), picture, 0, size);
    QTRY_VERIFY(hint.isVisible());
    const QFontMetrics fm(hint.font());
    int widest = 0;
    for (const QString& l : kLines) widest = std::max(widest, fm.horizontalAdvance(l));
    const QRect g = hint.geometry();
    // The hint's top-left sits 15 pixels below the cursor, at (100, 135).
    QCOMPARE(g.topLeft(), cursor + QPoint(0, 15));
    // Three text lines plus 14 pixels of frame: with a font height of 16 and no picture, the hint
    // is 3 * 16 + 14 = 62 pixels high.
    QCOMPARE(g.height(), 3 * fm.height() + 14 + extraHeight);
    // With no picture, the width is the widest line plus 28 pixels.
    QCOMPARE(g.width(), minWidth > 0 ? minWidth : widest + 28);
    // Once shown, the hint starts a 5 second hideTimer.
    QCOMPARE(hint.findChild<QTimer*>("hideTimer")->interval(), 5000);
    QVERIFY(hint.findChild<QTimer*>("hideTimer")->isActive());
    // The hint lets mouse events through, so a hint under the pointer does not take the moves
    // meant for the list.
    QVERIFY(hint.testAttribute(Qt::WA_TransparentForMouseEvents));
  }

  void keptOnTheScreenOfTheMouse() {
    Tmyhintwindow hint;
    hint.Lines() = kLines;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Asked for a point 2 pixels from the screen's bottom-right corner, HintRect moves the
    // rectangle back inside the screen.
    const QRect r = hint.HintRect(screen.bottomRight() - QPoint(2, 2));
    QVERIFY(screen.contains(r));
  }

  // The cursor may drift up to 50 pixels on each axis, inclusive; 51 on either axis cancels the
  // hint.
  void showsOnlyWhenTheMouseStayedNear_data() {
    QTest::addColumn<QPoint>("moveBy");
    QTest::addColumn<bool>("shown");
    QTest::newRow("still") << QPoint(0, 0) << true;
    QTest::newRow("50 on both axes") << QPoint(50, -50) << true;
    QTest::newRow("51 across") << QPoint(51, 0) << false;
    QTest::newRow("51 down") << QPoint(0, 51) << false;
  }
  void showsOnlyWhenTheMouseStayedNear() {
    QFETCH(QPoint, moveBy);
    QFETCH(bool, shown);
    Tmyhintwindow hint;
    hint.Lines() = kLines;
    QCursor::setPos(200, 200);
    // The non-zero third argument starts showTimer; the cursor moves before it fires, and QTRY
    // waits until the timer has finished.
    hint.ShowHint(QPersistentModelIndex(), QPixmap(), 30, 0);
    QCursor::setPos(QPoint(200, 200) + moveBy);
    QTRY_VERIFY(!hint.findChild<QTimer*>("showTimer")->isActive());
    QCOMPARE(hint.isVisible(), shown);
  }

  void hoverAsksTheOwnerOncePerItem_data() {
    QTest::addColumn<TViewStyle>("style");
    QTest::newRow("large icons") << TViewStyle::vsIcon;
    QTest::newRow("small icons") << TViewStyle::vsSmallIcon;
    QTest::newRow("list") << TViewStyle::vsList;
    QTest::newRow("report") << TViewStyle::vsReport;
  }
  void hoverAsksTheOwnerOncePerItem() {
    QFETCH(TViewStyle, style);
    auto model = FileModel();
    Tadvlistview2 list;
    list.SetModel(model.get());
    list.SetViewStyle(style);
    list.resize(500, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QList<QModelIndex> asked;
    // Lines is empty on each emission, so the list clears the previous text before it asks the
    // owner.
    connect(&list, &Tadvlistview2::OnHint, this, [&](Tadvlistview2* sender, Tmyhintwindow* myhint, const QModelIndex& item) {
      QCOMPARE(sender, &list);
      QVERIFY(myhint->Lines().isEmpty());
      asked << item;
      myhint->Lines() << item.data().toString() << "크기 : 1.5 M" << "폴더 : 사진";
      myhint->ShowHint(item, QPixmap(), 20, 0);
    });
    QAbstractItemView* view = list.CurrentView();
    QWidget* viewport = view->viewport();
    const QRect first = view->visualRect(model->index(0, 0));
    const QRect second = view->visualRect(model->index(1, 0));
    QVERIFY(first.isValid() && second.isValid());

    MoveMouse(viewport, first.topLeft() + QPoint(3, 3));
    // A second move within the same item does not emit OnHint again.
    MoveMouse(viewport, first.topLeft() + QPoint(6, 4));  // within the same item
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0], model->index(0, 0));
    QTRY_VERIFY(list.Hint()->isVisible());
    // In report view, another column of the same row counts as the same item.
    if (style == TViewStyle::vsReport) {  // another column of the same row
      MoveMouse(viewport, view->visualRect(model->index(0, 2)).center());
      QCOMPARE(asked.size(), 1);
    }
    MoveMouse(viewport, second.topLeft() + QPoint(3, 3));
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[1], model->index(1, 0));
    // The hint keeps a persistent index to the item it was shown for.
    QCOMPARE(list.Hint()->Item(), QPersistentModelIndex(model->index(1, 0)));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(viewport, &leave);
    // Leaving the viewport hides the hint and forgets its item.
    QVERIFY(!list.Hint()->isVisible());
    QVERIFY(!list.Hint()->Item().isValid());
    // Back on the same item: asked again, since leaving forgot it.
    MoveMouse(viewport, second.topLeft() + QPoint(3, 3));
    QCOMPARE(asked.size(), 3);
  }

  void emptyPlaceClickAndFocusLossHideTheHint() {
    auto model = FileModel();
    Tadvlistview2 list;
    list.SetModel(model.get());
    list.resize(500, 400);
    list.show();
    connect(&list, &Tadvlistview2::OnHint, this, [](Tadvlistview2*, Tmyhintwindow* myhint, const QModelIndex& item) {
      myhint->Lines() << "x";
      myhint->ShowHint(item, QPixmap(), 0, 0);
    });
    QWidget* viewport = list.CurrentView()->viewport();
    const QRect first = list.CurrentView()->visualRect(model->index(0, 0));
    MoveMouse(viewport, first.center());
    QTRY_VERIFY(list.Hint()->isVisible());
    // With 8 rows, the point 5 pixels above the bottom of a 400-pixel view lies on empty space,
    // which hides the hint and clears its item.
    MoveMouse(viewport, QPoint(5, viewport->height() - 5));  // below the last row
    QVERIFY(!list.Hint()->isVisible());
    QVERIFY(!list.Hint()->Item().isValid());

    MoveMouse(viewport, first.center());
    QTRY_VERIFY(list.Hint()->isVisible());
    // A click on the item hides the hint; the fixed 20 ms wait below gives it a chance to come
    // back, which it must not while the pointer stays on that item.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, first.center());
    QVERIFY(!list.Hint()->isVisible());
    MoveMouse(viewport, first.center() + QPoint(1, 0));
    QTest::qWait(20);
    QVERIFY(!list.Hint()->isVisible());  // not again over the same item
    MoveMouse(viewport, list.CurrentView()->visualRect(model->index(1, 0)).center());
    QTRY_VERIFY(list.Hint()->isVisible());
    // Focus leaving the view hides the hint.
    QFocusEvent focusOut(QEvent::FocusOut);
    QApplication::sendEvent(list.CurrentView(), &focusOut);
    QVERIFY(!list.Hint()->isVisible());
  }

  void listsOwnToolTipsNeverAppear() {
    auto model = FileModel();
    // A plain view shows the item's tip: the check below means something.
    QTreeView plain;
    plain.setModel(model.get());
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QPoint at = plain.visualRect(model->index(0, 0)).center();
    QHelpEvent plainTip(QEvent::ToolTip, at, plain.viewport()->mapToGlobal(at));
    QApplication::sendEvent(plain.viewport(), &plainTip);
    QTRY_VERIFY(QToolTip::isVisible());
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    plain.hide();

    for (TViewStyle style : {TViewStyle::vsIcon, TViewStyle::vsSmallIcon, TViewStyle::vsList, TViewStyle::vsReport}) {
      Tadvlistview2 list;
      list.SetModel(model.get());
      list.SetViewStyle(style);
      list.show();
      QVERIFY(QTest::qWaitForWindowExposed(&list));
      QAbstractItemView* view = list.CurrentView();
      const QPoint p = view->visualRect(model->index(0, 0)).center();
      QHelpEvent tip(QEvent::ToolTip, p, view->viewport()->mapToGlobal(p));
      QApplication::sendEvent(view->viewport(), &tip);
      // A fixed wait stands here, because the check is that the tip never appears.
      QTest::qWait(50);
      QVERIFY(!QToolTip::isVisible());
    }
  }

  void viewsShareOneSelection() {
    auto model = FileModel();
    Tadvlistview2 list;
    list.SetModel(model.get());
    // The selection is made before the view style is set; the icon view showing it means every
    // view shares one selection model.
    list.SelectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list.SetViewStyle(TViewStyle::vsIcon);
    QCOMPARE(list.CurrentView(), static_cast<QAbstractItemView*>(list.IconView()));
    QVERIFY(list.IconView()->selectionModel()->isSelected(model->index(2, 0)));
    // One IconView serves three styles: icon mode for vsIcon, top-to-bottom flow for vsList and
    // left-to-right flow for vsSmallIcon.
    QCOMPARE(list.IconView()->viewMode(), QListView::IconMode);
    list.SetViewStyle(TViewStyle::vsList);
    QCOMPARE(list.IconView()->flow(), QListView::TopToBottom);
    list.SetViewStyle(TViewStyle::vsSmallIcon);
    QCOMPARE(list.IconView()->flow(), QListView::LeftToRight);
  }

  void pictures() {
    Tmyhintwindow hint;
    hint.Lines() = kLines;
    QCursor::setPos(100, 100);
    hint.ShowHint(QPersistentModelIndex(), QPixmap(), 0, 0);
    QTRY_VERIFY(hint.isVisible());
    test::SaveWidgetPicture(&hint, "hint");
    hint.ShowHint(QPersistentModelIndex(), Picture(120, 80), 0, 0);
    QTRY_VERIFY(hint.isVisible());
    test::SaveWidgetPicture(&hint, "hint_picture");

    auto model = FileModel();
    Tadvlistview2 list;
    list.SetModel(model.get());
    list.resize(460, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    test::SaveWidgetPicture(&list, "hint_list_report");
  }
};

QTEST_MAIN(HintListTest)
#include "HintListTest.moc"
