/*
 * Stacks a tree view for the report style and a list view for the three icon styles, both on one
 * model and one selection model, and shows one of them per style. The list view's flow and
 * wrapping are set per style, and each item gets one size through the shared FileItemDelegate,
 * which also draws the large style. An event filter watches both views and their viewports. It
 * swallows item tool-tips, and when the mouse moves onto a new item it asks the owner through
 * OnHint to fill and show the hint window. Leaving, focus loss, clicks, and changes of style or
 * model hide the hint.
 */
#include "client/widgets/Tadvlistview2.h"

#include <algorithm>

#include <QEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStackedLayout>

#include "client/widgets/FileItemDelegate.h"

namespace mirvanel {

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kListWidth = 150;       // a list column before the first fill
constexpr int kSmallIconWidth = 200;  // small icons: at most this wide, names cut

}  // namespace

Tadvlistview2::Tadvlistview2(QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), report_(new QTreeView(this)), icons_(new QListView(this)),
      hint_(new Tmyhintwindow(this)), itemDelegate_(new FileItemDelegate(this)) {
  stack_->setContentsMargins(0, 0, 0, 0);
  report_->setObjectName("report");
  report_->setRootIsDecorated(false);
  report_->setItemsExpandable(false);
  report_->setUniformRowHeights(true);
  report_->setAllColumnsShowFocus(true);
  report_->setIconSize(QSize(kSmallIcon, kSmallIcon));
  icons_->setObjectName("icons");
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  icons_->setUniformItemSizes(true);
  icons_->setItemDelegate(itemDelegate_);
  // Both views get the same selection and edit rules, so switching styles does not change how
  // items are chosen.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Watch(view);
    stack_->addWidget(view);
  }
  SetViewStyle(TViewStyle::vsReport);
}

void Tadvlistview2::Watch(QAbstractItemView* view) {
  // Mouse tracking makes the viewport send move events with no button held, which the hint needs.
  view->setMouseTracking(true);
  view->viewport()->setMouseTracking(true);
  // The view itself is watched for focus-out; its viewport is watched for mouse and tool-tip
  // events.
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

void Tadvlistview2::SetModel(QAbstractItemModel* model) {
  // The hint's item index belongs to the old model, so the hint is hidden first.
  HideHint();
  report_->setModel(model);
  icons_->setModel(model);
  // setModel gives each view a new selection model of its own, so this must follow both setModel
  // calls; afterwards the icon view uses the report view's selection model.
  icons_->setSelectionModel(report_->selectionModel());
}

void Tadvlistview2::SetViewStyle(TViewStyle style) {
  HideHint();
  style_ = style;
  if (style == TViewStyle::vsReport) {
    stack_->setCurrentWidget(report_);
    return;
  }
  // The report style returned above without touching the icon view; its settings are applied when
  // an icon style is chosen.
  if (style == TViewStyle::vsIcon) {
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(kLargeIcon, kLargeIcon));
    icons_->setWordWrap(true);
    icons_->setFlow(QListView::LeftToRight);  // rows of icons, also after the list style's columns
    icons_->setWrapping(true);
  } else {
    icons_->setViewMode(QListView::ListMode);
    icons_->setIconSize(QSize(kSmallIcon, kSmallIcon));
    icons_->setWordWrap(false);
    // Small icons run across and wrap; a list runs down in columns.
    icons_->setFlow(style == TViewStyle::vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
    icons_->setWrapping(true);
  }
  // setViewMode resets movement (IconMode makes items movable), so Static is set again after it.
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  ApplyItemSize();
  stack_->setCurrentWidget(icons_);
}

void Tadvlistview2::SetListColumnWidth(int width) {
  if (width == listWidth_) return;
  listWidth_ = width;
  // Only the small-icon and list styles take their width from listWidth_; the large style's width
  // comes from the font, and the report view has no grid.
  if (style_ == TViewStyle::vsList || style_ == TViewStyle::vsSmallIcon) ApplyItemSize();
}

void Tadvlistview2::ApplyItemSize() {
  const QFontMetrics fm(icons_->font());
  QSize size;
  if (style_ == TViewStyle::vsIcon) {
    // The large item is as wide as six Hangul syllables plus 12, but at least 96. Its height holds
    // the delegate's margins, the 32-pixel icon and two text lines.
    const int width = std::max(kLargeIcon * 3, fm.horizontalAdvance(QStringLiteral("가나다라마바")) + 12);
    size = QSize(width, 3 + kLargeIcon + 3 + 2 * fm.lineSpacing() + 4);
  } else {
    // A 14-pixel font gives height 18. A listWidth_ of 0 or less means 150, and 250 stays 250 in
    // the list style but becomes 200 for small icons.
    const int height = std::max(kSmallIcon, fm.height()) + 4;
    const int width = listWidth_ > 0 ? listWidth_ : kListWidth;
    size = QSize(style_ == TViewStyle::vsSmallIcon ? std::min(width, kSmallIconWidth) : width, height);
  }
  // The delegate gets the same size as the grid, so its sizeHint matches the step the layout uses.
  itemDelegate_->SetLarge(style_ == TViewStyle::vsIcon);
  itemDelegate_->SetItemSize(size);
  // The grid is what the layout steps by; a new one lays the items out again.
  icons_->setGridSize(size);
}

QAbstractItemView* Tadvlistview2::CurrentView() const {
  if (style_ == TViewStyle::vsReport) return report_;
  return icons_;
}

void Tadvlistview2::HideHint() { hint_->HideHint(true); }

bool Tadvlistview2::eventFilter(QObject* watched, QEvent* event) {
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(report_), static_cast<QAbstractItemView*>(icons_)}) {
    if (watched == view->viewport()) {
      switch (event->type()) {
        case QEvent::ToolTip:
          return true;  // the list's own item tips never show
        case QEvent::Leave:
          HideHint();
          break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
          hint_->HideHint(false);  // back when the mouse comes to another item
          break;
        case QEvent::MouseMove:
          MouseMovedOver(view, static_cast<QMouseEvent*>(event)->position().toPoint());
          break;
        default:
          break;
      }
    } else if (watched == view && event->type() == QEvent::FocusOut) {
      HideHint();
    }
  }
  // Every event except a swallowed tool-tip goes on to the base handling.
  return QWidget::eventFilter(watched, event);
}

void Tadvlistview2::MouseMovedOver(QAbstractItemView* view, const QPoint& pos) {
  const QModelIndex at = view->indexAt(pos);
  if (!at.isValid()) {
    HideHint();
    return;
  }
  // Any column of a report row maps to column 0, so moving along one row keeps the same hint item
  // and does not ask again.
  const QModelIndex item = at.siblingAtColumn(0);
  if (item == hint_->Item()) return;
  // With no receiver there is nothing to fill the lines, so nothing is cleared or emitted; the
  // signal's QMetaMethod is looked up once.
  static const QMetaMethod onHint = QMetaMethod::fromSignal(&Tadvlistview2::OnHint);
  if (!isSignalConnected(onHint)) return;
  // The lines are emptied so the receiver always starts from no text.
  hint_->Lines().clear();
  emit OnHint(this, hint_, item);
}

}  // namespace mirvanel
