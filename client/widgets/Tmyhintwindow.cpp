/*
 * Draws and times the list's hint window. ShowHint copies the picture, records where the mouse is
 * and starts the single-shot show timer. When that timer fires, ShowNow gives up if the mouse has
 * moved more than kStayWithin on either axis; otherwise it sizes the window with HintRect, shows
 * it and starts the hide timer. HideHint stops both timers, so a pending hint and a showing one
 * end the same way, and paintEvent draws the owner's lines with the picture below them.
 */
#include "client/widgets/Tmyhintwindow.h"

#include <algorithm>
#include <cstdlib>

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

namespace mirvanel {

namespace {

// Where paintEvent starts the first line, and how far below the mouse HintRect puts the window's
// top edge.
constexpr int kTextLeft = 4;
constexpr int kTextTop = 7;
constexpr int kBelowCursor = 15;

}  // namespace

Tmyhintwindow::Tmyhintwindow(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setFont(QToolTip::font());
  setPalette(QToolTip::palette());
  setObjectName("myhint");
  showTimer_.setParent(this);
  showTimer_.setObjectName("showTimer");
  showTimer_.setSingleShot(true);
  hideTimer_.setParent(this);
  hideTimer_.setObjectName("hideTimer");
  hideTimer_.setSingleShot(true);
  hideTimer_.setInterval(kHideAfterMs);
  connect(&showTimer_, &QTimer::timeout, this, &Tmyhintwindow::ShowNow);
  // The time-out hides the window but keeps the item, so Item still names the hinted entry
  // afterwards.
  connect(&hideTimer_, &QTimer::timeout, this, [this] { HideHint(false); });
}

void Tmyhintwindow::ShowHint(const QPersistentModelIndex& item, const QPixmap& picture, int delayMs, int size) {
  picture_ = picture;
  pictureWidth_ = picture.isNull() ? 0 : picture.width();
  pictureHeight_ = picture.isNull() ? 0 : picture.height();
  // A size replaces both sides: with 64 any picture gets a 64 by 64 box, which paintEvent
  // stretches the picture into unless drawUnscaled_ is set.
  if (!picture.isNull() && size > 0) pictureWidth_ = pictureHeight_ = size;
  cursor_ = QCursor::pos();
  item_ = item;
  // Cancels a hint that is pending or showing before the new delay starts; the item just set is
  // kept.
  HideHint(false);
  // A negative delay counts as zero.
  showTimer_.start(std::max(delayMs, 0));
}

void Tmyhintwindow::HideHint(bool clearItem) {
  showTimer_.stop();
  hideTimer_.stop();
  hide();
  if (clearItem) item_ = QPersistentModelIndex();
}

QRect Tmyhintwindow::HintRect(const QPoint& cursor) const {
  const QFontMetrics fm(font());
  int widest = 0;
  for (const QString& line : lines_) widest = std::max(widest, fm.horizontalAdvance(line));
  const int w = widest + 8;
  const int h = fm.height() * static_cast<int>(lines_.size()) + 14;
  QRect r(cursor.x(), cursor.y() + kBelowCursor, w + 20, h);
  if (!picture_.isNull()) {
    r.setHeight(r.height() + 3 + pictureHeight_);
    // Only a picture wider than the whole rect widens it, to the picture's width plus 20.
    if (r.width() < pictureWidth_) r.setWidth(pictureWidth_ + 20);
  }
  QScreen* screen = QGuiApplication::screenAt(cursor);
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    // Pushed back inside the available area, right and bottom first; for a hint larger than the
    // area, the left and top edges win.
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
  }
  return r;
}

void Tmyhintwindow::ShowNow() {
  showTimer_.stop();
  const QPoint now = QCursor::pos();
  // Moved out of reach during the delay: nothing shows and no hide timer starts.
  if (std::abs(now.x() - cursor_.x()) > kStayWithin || std::abs(now.y() - cursor_.y()) > kStayWithin) return;
  setGeometry(HintRect(now));
  show();
  update();
  hideTimer_.start();
}

void Tmyhintwindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  p.setPen(palette().color(QPalette::ToolTipText));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QFontMetrics fm(font());
  for (int i = 0; i < lines_.size(); ++i)
    p.drawText(kTextLeft, kTextTop + i * fm.height() + fm.ascent(), lines_[i]);
  if (picture_.isNull()) return;
  // The picture's box is centred horizontally and sits on the window's bottom edge, below the
  // lines.
  const QRect box(width() / 2 - pictureWidth_ / 2, height() - pictureHeight_, pictureWidth_, pictureHeight_);
  if (drawUnscaled_) p.drawPixmap(box.topLeft(), picture_);
  else p.drawPixmap(box, picture_);
}

void Tmyhintwindow::mousePressEvent(QMouseEvent* event) {
  // Unlike the time-out, a click also forgets the item.
  HideHint(true);
  QWidget::mousePressEvent(event);
}

}  // namespace mirvanel
