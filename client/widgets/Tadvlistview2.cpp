#include "client/widgets/Tadvlistview2.h"

#include <QEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStackedLayout>

namespace mirvanel {

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;

}  // namespace

Tadvlistview2::Tadvlistview2(QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), report_(new QTreeView(this)), icons_(new QListView(this)),
      hint_(new Tmyhintwindow(this)) {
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
  view->setMouseTracking(true);
  view->viewport()->setMouseTracking(true);
  view->installEventFilter(this);
  view->viewport()->installEventFilter(this);
}

void Tadvlistview2::SetModel(QAbstractItemModel* model) {
  HideHint();
  report_->setModel(model);
  icons_->setModel(model);
  icons_->setSelectionModel(report_->selectionModel());
}

void Tadvlistview2::SetViewStyle(TViewStyle style) {
  HideHint();
  style_ = style;
  if (style == TViewStyle::vsReport) {
    stack_->setCurrentWidget(report_);
    return;
  }
  if (style == TViewStyle::vsIcon) {
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(kLargeIcon, kLargeIcon));
    icons_->setWordWrap(true);
  } else {
    icons_->setViewMode(QListView::ListMode);
    icons_->setIconSize(QSize(kSmallIcon, kSmallIcon));
    icons_->setWordWrap(false);
    // Small icons run across and wrap; a list runs down in columns.
    icons_->setFlow(style == TViewStyle::vsSmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
    icons_->setWrapping(true);
  }
  icons_->setMovement(QListView::Static);
  icons_->setResizeMode(QListView::Adjust);
  stack_->setCurrentWidget(icons_);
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
  return QWidget::eventFilter(watched, event);
}

void Tadvlistview2::MouseMovedOver(QAbstractItemView* view, const QPoint& pos) {
  const QModelIndex at = view->indexAt(pos);
  if (!at.isValid()) {
    HideHint();
    return;
  }
  const QModelIndex item = at.siblingAtColumn(0);
  if (item == hint_->Item()) return;
  static const QMetaMethod onHint = QMetaMethod::fromSignal(&Tadvlistview2::OnHint);
  if (!isSignalConnected(onHint)) return;
  hint_->Lines().clear();
  emit OnHint(this, hint_, item);
}

}  // namespace mirvanel
