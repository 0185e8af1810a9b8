/*
 * Lays out and paints the balloon's window. SetContent stores what to draw and picks the standard
 * message-box icon. Place then measures the body with BodySize, chooses whether the stem points up
 * or down, and moves the window so the stem's tip lands on the target. paintEvent draws the
 * rounded body joined to the stem, then the icon and bold title row, then the text. Place must
 * follow SetContent, since the size comes from the stored content.
 */
#include "client/widgets/TzBalloonWindow.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

namespace mirvanel {

namespace {

constexpr int kIconSize = 16;
constexpr int kGap = 4;
constexpr int kRadius = 6;
constexpr int kStemInset = 20;  // the stem's usual distance from the body's edge

QFont TitleFont(const QFont& font) {
  QFont bold = font;
  bold.setBold(true);
  return bold;
}

// An empty text takes no room. Any other text is measured in a huge box: wrapped at maxWidth when
// that is positive, and otherwise broken only at newlines.
QRect TextBox(const QString& text, const QFont& font, int maxWidth) {
  if (text.isEmpty()) return {};
  QFontMetrics fm(font);
  if (maxWidth > 0) return fm.boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, text);
  return fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextExpandTabs, text);
}

}  // namespace

TzBalloonWindow::TzBalloonWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Translucent, so the area outside the rounded body and the stem shows through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  setObjectName("BalloonWindow");
}

void TzBalloonWindow::SetContent(const QString& title, int iconKind, const QString& text, const QFont& font,
                                 const QColor& background, int maxTextWidth) {
  title_ = title;
  text_ = text;
  font_ = font;
  background_ = background;
  maxTextWidth_ = maxTextWidth;
  // Indexed by icon kind; entry 0 is never turned into a picture.
  static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_CustomBase, QStyle::SP_MessageBoxInformation,
                                                  QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
  // Any value picks one of the four entries: 5 becomes 1, information.
  iconKind &= 3;
  icon_ = iconKind == 0 ? QPixmap() : style()->standardIcon(kIcons[iconKind]).pixmap(kIconSize, kIconSize);
  update();
}

QSize TzBalloonWindow::BodySize() const {
  int width = 0;
  int height = 0;
  if (!title_.isEmpty() || !icon_.isNull()) {
    QFontMetrics fm(TitleFont(font_));
    // The title row is the icon and a gap, then the bold title; its height is the taller of the
    // font and the icon.
    int rowWidth = (icon_.isNull() ? 0 : kIconSize + kGap) + fm.horizontalAdvance(title_);
    width = rowWidth;
    height = std::max(fm.height(), icon_.isNull() ? 0 : kIconSize);
  }
  QRect text = TextBox(text_, font_, maxTextWidth_);
  if (!text.isEmpty()) {
    width = std::max(width, text.width());
    // The gap goes between the text and a title row only when there is such a row.
    height += (height > 0 ? kGap : 0) + text.height();
  }
  // A row 120 wide and 16 high with text 200 by 30 gives 216 by 66: 200 plus two margins, by
  // 16+4+30 plus two margins.
  return {width + 2 * kMargin, height + 2 * kMargin};
}

void TzBalloonWindow::Place(const QPoint& target) {
  target_ = target;
  const QSize body = BodySize();
  QScreen* screen = QGuiApplication::screenAt(target);
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, a huge area leaves the window unclamped.
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 100000, 100000);
  const int height = body.height() + kStemHeight;
  // Below the point when it fits, else above it.
  stemUp_ = target.y() + height <= area.bottom() + 1 || target.y() - height < area.top();
  // The body starts 20 pixels left of the point, then is pulled back onto the screen; for a body
  // wider than the area, the left edge wins.
  int left = target.x() - kStemInset;
  left = std::min(left, area.right() + 1 - body.width());
  left = std::max(left, area.left());
  // Above the point, the window's bottom row is the point's row.
  const int top = stemUp_ ? target.y() : target.y() - height + 1;
  // The tip stays off the rounded corners: a body at the screen's left edge with the point at x 2
  // gets its tip at 6.
  stemX_ = std::clamp(target.x() - left, kRadius, std::max(kRadius, body.width() - kRadius - 1));
  setGeometry(left, top, body.width(), height);
}

void TzBalloonWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const int bodyTop = stemUp_ ? kStemHeight : 0;
  // Half-pixel offsets keep the one-pixel outline sharp.
  const QRectF body(0.5, bodyTop + 0.5, width() - 1, height() - kStemHeight - 1);
  QPainterPath shape;
  shape.addRoundedRect(body, kRadius, kRadius);
  // The stem leans from its base on the body towards the point.
  const int baseLeft = std::clamp(stemX_ + (stemX_ < width() / 2 ? 0 : -kStemWidth), kRadius,
                                  std::max(kRadius, width() - kRadius - kStemWidth));
  QPainterPath stem;
  if (stemUp_) {
    // The base reaches one pixel into the body, so the union leaves no line between them.
    stem.moveTo(baseLeft, bodyTop + 1);
    stem.lineTo(stemX_ + 0.5, 0.5);
    stem.lineTo(baseLeft + kStemWidth, bodyTop + 1);
  } else {
    const qreal bottom = height() - kStemHeight - 1;
    stem.moveTo(baseLeft, bottom);
    stem.lineTo(stemX_ + 0.5, height() - 0.5);
    stem.lineTo(baseLeft + kStemWidth, bottom);
  }
  stem.closeSubpath();
  // United, so one outline runs around the body and the stem together.
  shape = shape.united(stem);
  p.setPen(QPen(palette().color(QPalette::ToolTipText), 1));
  p.setBrush(background_);
  p.drawPath(shape);

  p.setPen(palette().color(QPalette::ToolTipText));
  int y = bodyTop + kMargin;
  if (!title_.isEmpty() || !icon_.isNull()) {
    QFont titleFont = TitleFont(font_);
    QFontMetrics fm(titleFont);
    // The same row height BodySize measured, so the drawing fills the size the window was given.
    const int row = std::max(fm.height(), icon_.isNull() ? 0 : kIconSize);
    int x = kMargin;
    if (!icon_.isNull()) {
      p.drawPixmap(x, y + (row - kIconSize) / 2, icon_);
      x += kIconSize + kGap;
    }
    p.setFont(titleFont);
    p.drawText(QRect(x, y, width() - x - kMargin, row), Qt::AlignLeft | Qt::AlignVCenter, title_);
    y += row + kGap;
  }
  if (!text_.isEmpty()) {
    p.setFont(font_);
    // The same wrap rule as TextBox, so the text fits the height measured for it.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | (maxTextWidth_ > 0 ? Qt::TextWordWrap : 0);
    p.drawText(QRect(kMargin, y, width() - 2 * kMargin, height() - y), flags, text_);
  }
}

void TzBalloonWindow::mousePressEvent(QMouseEvent* event) {
  // Only the left button emits Pressed, which TzAPIBalloon answers with OnClick and a close.
  if (event->button() == Qt::LeftButton) emit Pressed();
  QWidget::mousePressEvent(event);
}

}  // namespace mirvanel
